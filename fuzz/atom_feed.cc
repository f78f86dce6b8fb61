// The Atom feed of any plain newspaper, cut into two blocks anywhere: the
// same feed wherever the cut is; valid UTF-8 with no character XML forbids;
// no markup but the feed's own elements, balanced, and every '&' a
// reference, so that nothing of the newspaper becomes markup; each entry's
// id its own.
// Input: one byte (where to cut), then the newspaper.
#include <set>

#include "fuzz_support.h"
#include "newspaper/atom_feed.h"
#include "text/utf8_article.h"

using namespace quirel;

namespace {

std::string feed_of(std::string_view bytes, std::size_t cut) {
  AtomConversion feed("Board", "https://bbs.example/news.html", [](const LocalTime& t) { return t.hour * 7 - 60; });
  std::string out;
  feed.convert(bytes.substr(0, cut), &out);
  feed.convert(bytes.substr(cut), &out);
  feed.finish(&out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  const std::string feed = feed_of(bytes, cut);
  FUZZ_CHECK(feed == feed_of(bytes, bytes.size()));

  Utf8Decoder decoder;
  for (unsigned char b : feed) {
    char32_t c = 0;
    bool retry = false;
    Utf8Decoder::Step step = decoder.feed(b, &c, &retry);
    FUZZ_CHECK(step != Utf8Decoder::Step::invalid);
    if (step == Utf8Decoder::Step::character)
      FUZZ_CHECK(c == '\n' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0) && c != 0xFFFE && c != 0xFFFF));
  }
  FUZZ_CHECK(!decoder.pending());

  FUZZ_CHECK(feed.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"));
  FUZZ_CHECK(feed.ends_with("</feed>\n"));
  static constexpr std::string_view tags[] = {
      "<?xml ", "<feed ", "</feed>", "<title>", "</title>", "<id>", "</id>", "<updated>", "</updated>",
      "<author>", "</author>", "<name>", "</name>", "<link ", "<generator ", "</generator>", "<entry>", "</entry>",
      "<content type=\"text\">", "</content>"};
  static constexpr std::string_view references[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&#39;"};
  std::vector<std::string_view> open;
  std::set<std::string> ids;
  for (std::size_t i = 0; i < feed.size(); ++i) {
    std::string_view rest = std::string_view(feed).substr(i);
    if (feed[i] == '&') {
      bool known = false;
      for (std::string_view r : references) known = known || rest.starts_with(r);
      FUZZ_CHECK(known);
    }
    if (feed[i] != '<') continue;
    bool known = false;
    for (std::string_view tag : tags) known = known || rest.starts_with(tag);
    FUZZ_CHECK(known);
    if (rest.starts_with("<entry>")) {
      std::size_t id = rest.find("<id>") + 4;
      FUZZ_CHECK(ids.insert(std::string(rest.substr(id, rest.find("</id>") - id))).second);
    }
    // Elements nest: each closing tag closes the last one opened.
    std::size_t end = rest.find('>');
    FUZZ_CHECK(end != std::string_view::npos);
    std::string_view tag = rest.substr(0, end + 1);
    if (tag.starts_with("<?") || tag.ends_with("/>")) continue;
    std::size_t name_end = tag.find_first_of(" >");
    if (tag[1] == '/') {
      FUZZ_CHECK(!open.empty() && open.back() == tag.substr(2, name_end - 2));
      open.pop_back();
    } else {
      open.push_back(tag.substr(1, name_end - 1));
    }
  }
  FUZZ_CHECK(open.empty());
  return 0;
}

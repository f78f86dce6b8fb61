// The web page's text of any newspaper, colour or plain, cut into two blocks
// anywhere: valid UTF-8 with no control character but the line end; no
// markup but the colour spans, never nested, and the anchor spans of box
// tops around them, each id its own; every '&' a reference; and,
// with the spans taken out and the references read back, exactly the text
// the preview shows in a pipe once its colour sequences are out.
// Input: one byte (bit 0: the plain newspaper; the rest: where to cut), then
// the newspaper.
#include <set>

#include "fuzz_support.h"
#include "newspaper/html_page.h"
#include "text/utf8_article.h"

using namespace quirel;

namespace {

// The preview's text without its colour sequences (ESC "[" ... "m"), which
// are the only ESC bytes it passes.
std::string without_sequences(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1B') {
      out.push_back(text[i]);
      continue;
    }
    std::size_t end = text.find('m', i);
    FUZZ_CHECK(end != std::string::npos && text[i + 1] == '[');
    i = end;
  }
  return out;
}

// The text a browser shows: spans out, references read back.
std::string shown_text(const std::string& html) {
  static constexpr std::string_view references[][2] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}};
  std::string out;
  bool in_span = false, in_anchor = false;
  std::set<std::string> ids;
  for (std::size_t i = 0; i < html.size();) {
    std::string_view rest = std::string_view(html).substr(i);
    if (rest.starts_with("<span id=\"")) {
      FUZZ_CHECK(!in_span && !in_anchor);
      std::size_t end = rest.find("\">");
      FUZZ_CHECK(end != std::string_view::npos);
      std::string id(rest.substr(10, end - 10));
      FUZZ_CHECK(id.starts_with("news"));
      for (char c : id) FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
      FUZZ_CHECK(ids.insert(id).second);
      in_anchor = true;
      i += end + 2;
      continue;
    }
    if (rest.starts_with("<span class=\"")) {
      FUZZ_CHECK(!in_span);
      std::size_t end = rest.find("\">");
      FUZZ_CHECK(end != std::string_view::npos);
      std::string_view classes = rest.substr(13, end - 13);
      FUZZ_CHECK(classes.size() == 2 || (classes.size() == 5 && classes[2] == ' '));
      FUZZ_CHECK(classes[0] == 'f' || classes[0] == 'b');
      FUZZ_CHECK(classes[1] >= '0' && classes[1] <= '7');
      in_span = true;
      i += end + 2;
      continue;
    }
    if (rest.starts_with("</span>")) {
      FUZZ_CHECK(in_span || in_anchor);
      (in_span ? in_span : in_anchor) = false;
      i += 7;
      continue;
    }
    FUZZ_CHECK(html[i] != '<' && html[i] != '>' && html[i] != '"' && html[i] != '\'');
    // A line end closes the span of its line.
    FUZZ_CHECK(!(html[i] == '\n' && (in_span || in_anchor)));
    if (html[i] == '&') {
      bool known = false;
      for (const auto& r : references)
        if (rest.starts_with(r[0])) {
          out.append(r[1]);
          i += r[0].size();
          known = true;
          break;
        }
      FUZZ_CHECK(known);
      continue;
    }
    out.push_back(html[i++]);
  }
  FUZZ_CHECK(!in_span && !in_anchor);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto newspaper = (data[0] & 1) ? PreviewConversion::Newspaper::plain : PreviewConversion::Newspaper::colour;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = bytes.empty() ? 0 : (data[0] >> 1) % (bytes.size() + 1);

  HtmlConversion html(newspaper);
  std::string page;
  html.convert(bytes.substr(0, cut), &page);
  html.convert(bytes.substr(cut), &page);
  html.finish(&page);

  Utf8Decoder decoder;
  for (unsigned char b : page) {
    char32_t c = 0;
    bool retry = false;
    Utf8Decoder::Step step = decoder.feed(b, &c, &retry);
    FUZZ_CHECK(step != Utf8Decoder::Step::invalid);
    if (step == Utf8Decoder::Step::character) FUZZ_CHECK(c == '\n' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)));
  }
  FUZZ_CHECK(!decoder.pending());

  PreviewConversion preview(newspaper, false);
  std::string text;
  preview.convert(bytes, &text);
  preview.finish(&text);
  FUZZ_CHECK(shown_text(page) == without_sequences(text));
  return 0;
}

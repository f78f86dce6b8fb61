/*
 * Turns two lines of preview text into an article's head, then the head into an anchor and a urn.
 * read_article_head decodes both lines from UTF-8 and goes on in code page 437, where one byte
 * stands for one character, so that byte positions found there also hold in the decoded text.
 * ArticleNames::next depends on what it has handed out before: call it once for each article, from
 * the top of the newspaper down, on one object per newspaper.
 */
#include "newspaper/article_head.h"

#include "newspaper/article_date.h"
#include "newspaper/layout.h"
#include "newspaper/pair_reader.h"
#include "text/cp437.h"
#include "text/name_uuid.h"
#include "text/utf8_article.h"

namespace quirel {
namespace {

// The namespace of the names of articles and feeds made here.
constexpr Uuid quirel_namespace = {0xca, 0xe1, 0xbf, 0xc4, 0x30, 0xee, 0x4d, 0xe0,
                                   0xb1, 0x2b, 0x95, 0x7e, 0xfa, 0xe3, 0x95, 0x5b};

// A line's characters. The preview's text is UTF-8 throughout; a byte that
// is not is kept as U+FFFD.
std::u32string characters(std::string_view text) {
  std::u32string out;
  for_each_character(text, [&out](char32_t c) { out.push_back(c); });
  return out;
}

// The characters back in code page 437, one byte each: '?' for one it has
// no byte for (the glyphs of the control bytes).
std::string code_page_bytes(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    std::optional<unsigned char> byte = cp437::byte_of(c);
    // Pushing '?' instead of skipping the character keeps byte i the counterpart of character i,
    // which read_article_head needs to cut out the headline.
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) cp437::append_utf8(c, &out);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "4:15 AM" or "12:05 PM" at the start of `text`, as time_stamp writes it.
bool parse_time(std::string_view text, int* hour, int* minute) {
  std::size_t colon = text.find(':');
  // A missing colon is npos and fails the "> 2" test too. The six characters counted from the
  // colon are the colon itself, two digits, a blank and the two letters of the half, so the
  // indexing below stays inside `text`.
  if (colon == 0 || colon > 2 || text.size() < colon + 6) return false;
  int h = 0;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_digit(text[i])) return false;
    h = h * 10 + (text[i] - '0');
  }
  if (!is_digit(text[colon + 1]) || !is_digit(text[colon + 2]) || text[colon + 3] != ' ') return false;
  int m = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
  std::string_view half = text.substr(colon + 4, 2);
  // Hour 12 wraps to 0 before the half is added: "12:05 AM" gives 0:05, "12:05 PM" 12:05 and "4:15
  // PM" 16:15. Text after the half is ignored.
  if (h < 1 || h > 12 || m > 59 || (half != "AM" && half != "PM")) return false;
  *hour = h % 12 + (half == "PM" ? 12 : 0);
  *minute = m;
  return true;
}

std::string two_digits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

// `text`'s ASCII letters (in lowercase) and digits, every run of anything
// else between them one '-'.
std::string slug(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || is_digit(c);
    const bool upper = c >= 'A' && c <= 'Z';
    if (!letter && !upper) {
      gap = true;
      continue;
    }
    // The '-' is written only once another letter or digit follows, so none stands at either end:
    // " Hello, World!" becomes "hello-world".
    if (gap && !out.empty()) out.push_back('-');
    gap = false;
    out.push_back(upper ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

}  // namespace

// Six blanks and ╔.
const std::string& box_top_start() {
  static const std::string start = std::string(layout::box_indent, ' ') + "\u2554";
  return start;
}

bool may_be_box_top(std::string_view line) {
  // A line shorter than the start is tested the other way round, as a prefix of it, so an empty
  // line or one cut inside the bytes of ╔ still passes.
  return line.size() <= box_top_start().size() ? box_top_start().starts_with(line) : line.starts_with(box_top_start());
}

bool begins_box_top(std::string_view line) { return line.starts_with(box_top_start()); }

std::optional<ArticleHead> read_article_head(std::string_view top, std::string_view middle) {
  const std::u32string top_chars = characters(top);
  const std::string top_bytes = code_page_bytes(top_chars);
  if (!is_box_top(top_bytes)) return std::nullopt;
  const std::u32string middle_chars = characters(middle);
  const std::string middle_bytes = code_page_bytes(middle_chars);
  // The view has to point into middle_bytes, because the headline's place is worked out below by
  // subtracting its data pointer; keep that string alive and unchanged until then.
  const std::optional<std::string_view> headline = box_headline(top_bytes, middle_bytes);
  if (!headline) return std::nullopt;

  ArticleHead head;
  // One character a byte: the headline stands at the same place in both.
  head.headline = utf8(std::u32string_view(middle_chars)
                           .substr(static_cast<std::size_t>(headline->data() - middle_bytes.data()), headline->size()));
  const std::size_t date_at = top_bytes.find(layout::date_marker) + layout::date_marker.size();
  // Without a time marker the time text stays empty: parse_time then fails and `stamp` is left
  // unset, while stamp_text still holds the date alone.
  const std::size_t time_marker = top_bytes.find(layout::time_marker, date_at);
  std::string date_text = top_bytes.substr(date_at, time_marker == std::string::npos ? std::string::npos
                                                                                     : time_marker - date_at);
  while (!date_text.empty() && date_text.back() == ' ') date_text.pop_back();
  std::string time_text =
      time_marker == std::string::npos ? "" : top_bytes.substr(time_marker + layout::time_marker.size());
  while (!time_text.empty() && time_text.back() == ' ') time_text.pop_back();
  head.stamp_text = cp437::printable_utf8(date_text + (time_text.empty() ? "" : " " + time_text));
  LocalTime stamp;
  if (parse_article_date(top_bytes, &stamp.year, &stamp.month, &stamp.day) &&
      parse_time(time_text, &stamp.hour, &stamp.minute))
    head.stamp = stamp;
  return head;
}

std::string name_urn(std::string_view name) { return uuid_urn(name_uuid(quirel_namespace, name)); }

ArticleNames::Names ArticleNames::next(const ArticleHead& head) {
  std::string when;
  if (head.stamp) {
    const LocalTime& t = *head.stamp;
    when = std::to_string(t.year) + "-" + two_digits(t.month) + "-" + two_digits(t.day) + "-" + two_digits(t.hour) +
           two_digits(t.minute);
  } else {
    // An unreadable stamp still tells articles apart by its text: "12-22-26 4:75 AM" gives
    // "12-22-26-4-75-am".
    when = slug(head.stamp_text);
  }
  const std::string words = slug(code_page_bytes(characters(head.headline)));
  std::string base = "news";
  for (const std::string& part : {when, words})
    if (!part.empty()) base += "-" + part;
  Names names;
  names.anchor = base;
  // Testing the finished anchor also catches a headline that ends in a number: if "Sale 2" has
  // taken "...-sale-2", a second "Sale" of the same time gets "...-sale-3".
  for (int n = 2; anchors_.count(names.anchor); ++n) names.anchor = base + '-' + std::to_string(n);
  anchors_.insert(names.anchor);

  // The urn is built on the headline as it stands, not its slug, so "Sale!" and "Sale?" differ
  // here though their slugs match. Changing this text in any way changes the ids of existing feed
  // entries.
  std::string name = when + "\n" + head.headline;
  // Counted before the number is appended, so that repeats share one key; the first keeps the bare
  // name and the second gets "\n2".
  const int count = ++seen_[name];
  if (count > 1) name.append("\n").append(std::to_string(count));
  names.urn = name_urn(name);
  return names;
}

}  // namespace quirel

/*
 * Reads, searches and cuts texts as plain bytes, keeping nothing between calls. decimal_value and
 * delete_text rest on decimal_number and find_text and so inherit their rules for empty input.
 */
#include "text/string_helpers.h"

#include <limits>

#include "io/text_reader.h"

namespace quirel {

bool bounded_read(std::string* buffer, std::size_t n, TextReader* stream) {
  std::string text;
  bool any = false;
  bool ended = false;  // a zero byte was met: the rest is read but not kept
  // Written as taken + 1 < n because n - 1 would wrap around at 0. Dropped bytes count towards the
  // limit too.
  for (std::size_t taken = 0; taken + 1 < n; ++taken) {
    int c = stream->get();
    if (c < 0) break;
    any = true;
    if (c == 0) ended = true;
    if (!ended) text.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (!any && n > 1) return false;
  *buffer = std::move(text);
  return true;
}

std::optional<std::int16_t> decimal_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr long limit = 32768;  // the magnitude of the most negative value
  long value = 0;
  const std::size_t first_digit = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at each digit keeps any number of digits from overflowing: 99999 runs 9,
    // 99, 999, 9999, 32768.
    if (value > limit) value = limit;
  }
  if (i == first_digit) return std::nullopt;
  if (negative) value = -value;
  // The limit fits the negative side, so 32768 is lowered to 32767 here while -32768 passes.
  if (value > std::numeric_limits<std::int16_t>::max()) value = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(value);
}

std::int16_t decimal_value(std::string_view text) { return decimal_number(text).value_or(0); }

void cut_at_newline(std::string* text) {
  std::size_t nl = text->find('\n');
  if (nl != std::string::npos) text->resize(nl);
}

std::size_t find_text(std::string_view needle, std::string_view text) {
  if (text.empty()) return std::string_view::npos;
  return text.find(needle);
}

bool delete_text(std::string_view needle, std::string* text) {
  std::size_t at = find_text(needle, *text);
  if (at == std::string_view::npos) return false;
  // An empty needle found in a non-empty text erases nothing and still returns true.
  text->erase(at, needle.size());
  return true;
}

std::string copy_substring(std::string_view text, std::size_t start, std::size_t length) {
  // substr throws when start lies beyond the end.
  if (start >= text.size()) return std::string();
  return std::string(text.substr(start, length));
}

std::string printable(std::string_view text) {
  std::string result(text);
  // Without the unsigned cast, bytes from 0x80 up would count as negative where char is signed and
  // turn into '?'.
  for (char& c : result)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '?';
  return result;
}

}  // namespace quirel

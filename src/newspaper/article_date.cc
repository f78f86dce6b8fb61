/*
 * Recognises the top line of an article's box and compares the month-day-year date behind a marker
 * with today's. article_age() and date_ahead_of() both go through parse_article_date() and
 * subtract whole day numbers, so the time of day plays no part. Nothing is kept between calls.
 */
#include "newspaper/article_date.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "newspaper/layout.h"
#include "text/calendar.h"
#include "text/string_helpers.h"

namespace quirel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes a run of digits from the front of *text: false unless it has from
// `fewest` to `most` digits (and no more).
bool take_number(std::string_view* text, std::size_t fewest, std::size_t most, int* value, std::size_t* count) {
  std::size_t n = 0;
  int v = 0;
  while (n < text->size() && is_digit((*text)[n])) {
    // Failing here, before the digit is added, also keeps v from overflowing: with four digits
    // allowed it ends at 9999.
    if (n == most) return false;
    v = v * 10 + ((*text)[n] - '0');
    ++n;
  }
  if (n < fewest) return false;
  text->remove_prefix(n);
  *value = v;
  if (count) *count = n;
  return true;
}

bool take_hyphen(std::string_view* text) {
  if (text->empty() || text->front() != '-') return false;
  text->remove_prefix(1);
  return true;
}

}  // namespace

std::size_t past_rules(std::string_view line, std::size_t i) {
  // Eight rules at a time: a box top holds dozens.
  constexpr std::uint64_t rules = 0x0101010101010101u * static_cast<unsigned char>(layout::rule);
  for (; i + 8 <= line.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + i, 8);
    // XOR leaves zero in each byte that is a rule, so the first nonzero byte in memory is the
    // first other character. On a little-endian processor a lowest set bit of 19 gives 19 / 8 = 2,
    // hence i + 2.
    if (const std::uint64_t other = word ^ rules)
      return i + static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countr_zero(other)
                                                                                      : std::countl_zero(other)) /
                     8;
  }
  while (i < line.size() && line[i] == layout::rule) ++i;
  return i;
}

bool is_box_top(std::string_view line) {
  std::size_t i = 0;
  for (; i < layout::box_indent; ++i)
    if (i >= line.size() || line[i] != ' ') return false;
  if (i >= line.size() || line[i++] != layout::top_left) return false;
  std::size_t first_rule = i;
  i = past_rules(line, i);
  if (i == first_rule) return false;
  if (i >= line.size() || line[i++] != layout::top_right) return false;
  // The two spaces are checked first, because substr(i + 2) would throw on a line that ends before
  // them.
  return line.substr(i).starts_with("  ") && line.substr(i + 2).starts_with(layout::date_marker);
}

// The outputs are written only on success, so a caller's values survive a date that can't be read.
bool parse_article_date(std::string_view date_text, int* year, int* month, int* day) {
  std::size_t marker = find_text(layout::date_marker, date_text);
  if (marker == std::string_view::npos) return false;
  std::string_view rest = date_text.substr(marker + layout::date_marker.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  int m = 0, d = 0, y = 0;
  std::size_t year_digits = 0;
  if (!take_number(&rest, 1, 2, &m, nullptr) || !take_hyphen(&rest) || !take_number(&rest, 1, 2, &d, nullptr) ||
      !take_hyphen(&rest) || !take_number(&rest, 2, 4, &y, &year_digits) || year_digits == 3)
    return false;
  // Two digits cover 1980 to 2079: 80 gives 1980 and 79 gives 2079.
  if (year_digits == 2) y += y >= 80 ? 1900 : 2000;
  if (!date_accepted(y, m, d)) return false;
  *year = y;
  *month = m;
  *day = d;
  return true;
}

// An unreadable date gives age 0, the same as today's, and a date ahead gives a negative age.
long article_age(std::string_view date_text, const LocalTime& today) {
  int year = 0, month = 0, day = 0;
  if (!parse_article_date(date_text, &year, &month, &day)) return 0;
  return days_since_epoch(today.year, today.month, today.day) - days_since_epoch(year, month, day);
}

std::optional<LocalTime> date_ahead_of(std::string_view date_text, const LocalTime& today) {
  // A day ahead is still a right clock: the article was posted late in the
  // evening further east, or the clock was set back an hour since.
  constexpr long days_ahead_allowed = 1;
  int year = 0, month = 0, day = 0;
  if (!parse_article_date(date_text, &year, &month, &day)) return std::nullopt;
  const long ahead = days_since_epoch(year, month, day) - days_since_epoch(today.year, today.month, today.day);
  // With today the 10th, the 11th passes and the 12th is reported.
  if (ahead <= days_ahead_allowed) return std::nullopt;
  LocalTime date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

}  // namespace quirel

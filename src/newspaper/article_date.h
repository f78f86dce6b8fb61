// Reading an article's date back from its box top line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "io/local_time.h"

namespace quirel {

// True when `line` has the shape of a box top from its first character on:
// six blanks, ╔, one or more ═, ╗, two blanks and "Date: ". Any other line is
// text, however much it looks like a date.
bool is_box_top(std::string_view line);
// Where the run of ═ that begins at `at` in `line` ends: the first byte from
// there that is no rule, or the size of `line`.
std::size_t past_rules(std::string_view line, std::size_t at);

// The date written after the first "Date: " of `date_text`: blanks and tabs,
// then month and day of one or two digits, joined by hyphens, then a year of
// two digits (80-99 for 1980-1999, 00-79 for 2000-2079) or four, ending at a
// non-digit or the text's end. False for anything else, or for a date outside
// 1980-2099 or not in the calendar.
bool parse_article_date(std::string_view date_text, int* year, int* month, int* day);

// The number of calendar days from the article's date, read from the text
// that begins at its "Date: " marker, to `today`: 0 for today, 1 for
// yesterday, negative for a date after today. A date that cannot be read
// counts as today's (age 0).
long article_age(std::string_view date_text, const LocalTime& today);

// The article's date, read as article_age reads it, when it lies more than
// one day after `today`: the clock that gives `today` is behind the
// newspaper. None for any other date, and for a date that cannot be read.
std::optional<LocalTime> date_ahead_of(std::string_view date_text, const LocalTime& today);

}  // namespace quirel

// Reading an article's date back from its box top, and its age in days.
#include "newspaper/article_date.h"

#include <gtest/gtest.h>

#include "text/visible_bytes.h"

namespace quirel {
namespace {

// One row: the clock's reading, the text to read, and the age in whole days, negative when the
// date lies after today. Age 0 means either today's date or a refused text, so the refused rows
// run on 17 May 2026. There a text wrongly read as 6-1-91 would give 12769 and not pass as 0.
struct AgeCase {
  const char* name;
  LocalTime today;
  std::string date_text;
  long age;
};

// The default time is the 3:45 PM of the stamps; the two rows about midnight pass their own, to
// show that hour and minute do not enter the age.
LocalTime on(int year, int month, int day, int hour = 15, int minute = 45) { return {year, month, day, hour, minute}; }

// Ages are differences of calendar days, so leap days count: 28 February to 1 March is 2 days in
// 1992 and 1 day in 1991. A later date is not moved back a year: 1 January 1992 seen from 1 June
// 1991 gives -214.
TEST(ArticleAge, IsTheNumberOfCalendarDaysSinceTheStamp) {
  // Two-digit years turn at 80: 80 to 99 are read as 1980 to 1999, and 00 to 79 as 2000 to 2079.
  // Four digits must lie from 1980 to 2099. The rows sit on both sides of each bound, so moving a
  // bound by one year breaks a row.
  const AgeCase cases[] = {
      {"same day", on(1991, 6, 1), "Date: 6-1-91  Time: 3:45 PM", 0},
      {"yesterday", on(1991, 6, 1), "Date: 5-31-91  Time: 3:45 PM", 1},
      {"keep_days (14) back", on(1991, 6, 1), "Date: 5-18-91  Time: 3:45 PM", 14},
      {"keep_days + 1 back", on(1991, 6, 1), "Date: 5-17-91  Time: 3:45 PM", 15},
      {"the whole box top line", on(1991, 6, 1), "      \xC9\xCD\xCD\xBB  Date: 5-29-91  Time: 9:07 AM", 3},
      {"across a year end", on(1992, 1, 5), "Date: 12-30-91", 6},
      {"31 December of a leap year read on 1 January", on(1993, 1, 1), "Date: 12-31-92", 1},
      {"31 December read on 1 January", on(1992, 1, 1), "Date: 12-31-91", 1},
      {"across 29 February", on(1992, 3, 1), "Date: 2-28-92", 2},
      {"29 February itself", on(1992, 3, 1), "Date: 2-29-92", 1},
      {"across the end of a common February", on(1991, 3, 1), "Date: 2-28-91", 1},
      {"exactly a year back", on(1991, 6, 1), "Date: 6-1-90", 365},
      {"exactly a year back over a leap day", on(1992, 6, 1), "Date: 6-1-91", 366},
      {"tomorrow", on(1991, 6, 1), "Date: 6-2-91", -1},
      {"later in the year: not taken for the year before", on(1991, 6, 1), "Date: 1-1-92", -214},
      {"midnight and a minute before: the date alone counts", on(1991, 6, 1, 0, 0), "Date: 5-31-91", 1},
      {"a minute before midnight", on(1991, 6, 1, 23, 59), "Date: 5-31-91", 1},
      {"two-digit year 26", on(2026, 5, 17), "Date: 5-17-26", 0},
      {"two-digit year 26, yesterday", on(2026, 5, 17), "Date: 5-16-26", 1},
      {"two-digit year 79 is 2079", on(2026, 5, 17), "Date: 12-31-79", -19586},
      {"two-digit year 80 is 1980", on(2026, 5, 17), "Date: 1-1-80", 16938},
      {"two-digit year 00 is 2000", on(2026, 5, 17), "Date: 1-1-00", 9633},
      {"two-digit year 99 is 1999", on(2026, 5, 17), "Date: 12-31-99", 9634},
      {"four-digit year", on(2026, 5, 17), "Date: 5-16-1991", 12785},
      {"four-digit year this year", on(2026, 5, 17), "Date: 1-1-2026", 136},
      {"four-digit year 2099", on(2026, 5, 17), "Date: 1-1-2099", -26527},
      {"leading zeros", on(1991, 6, 2), "Date: 06-01-91", 1},
      {"leading zero in the month", on(1991, 6, 2), "Date: 06-1-91", 1},
      {"leading zero in the day", on(1991, 6, 2), "Date: 6-01-91", 1},
      {"blanks after the marker", on(1991, 6, 2), "Date:    6-1-91", 1},
      {"a tab after the marker", on(1991, 6, 2), "Date: \t6-1-91", 1},
      {"the year ends at a non-digit", on(1991, 6, 2), "Date: 6-1-91x", 1},
      {"the year ends at the text's end", on(1991, 6, 2), "Date: 6-1-91", 1},
      {"the first marker counts", on(1991, 6, 2), "Date: 6-1-91 Date: 1-1-80", 1},
      {"text before the marker", on(1991, 6, 2), "Meeting Date: 6-1-91", 1},
      // Refused: counted as today's, age 0, whatever today is.
      {"one-digit year", on(2026, 5, 17), "Date: 6-1-9", 0},
      {"three-digit year", on(2026, 5, 17), "Date: 6-1-991", 0},
      {"five-digit year", on(2026, 5, 17), "Date: 6-1-19910", 0},
      {"four-digit year before 1980", on(2026, 5, 17), "Date: 1-1-1979", 0},
      {"four-digit year after 2099", on(2026, 5, 17), "Date: 1-1-2100", 0},
      {"29 February of a common year", on(2026, 5, 17), "Date: 2-29-91", 0},
      {"31 April", on(2026, 5, 17), "Date: 4-31-91", 0},
      {"month 0", on(2026, 5, 17), "Date: 0-1-91", 0},
      {"month 13", on(2026, 5, 17), "Date: 13-1-91", 0},
      {"day 0", on(2026, 5, 17), "Date: 6-0-91", 0},
      {"three-digit month", on(2026, 5, 17), "Date: 006-1-91", 0},
      {"three-digit day", on(2026, 5, 17), "Date: 6-001-91", 0},
      {"slashes", on(2026, 5, 17), "Date: 6/1/91", 0},
      {"no year", on(2026, 5, 17), "Date: 6-1", 0},
      {"no year after the hyphen", on(2026, 5, 17), "Date: 6-1-", 0},
      {"a blank inside the date", on(2026, 5, 17), "Date: 6 -1-91", 0},
      {"a sign in front", on(2026, 5, 17), "Date: -6-1-91", 0},
      {"a line end after the marker", on(2026, 5, 17), "Date: \n6-1-91", 0},
      {"nothing after the marker", on(2026, 5, 17), "Date: ", 0},
      {"no blank after the colon", on(2026, 5, 17), "Date:6-1-91", 0},
      {"no marker", on(2026, 5, 17), "6-1-91", 0},
      {"empty text", on(2026, 5, 17), "", 0},
  };
  // EXPECT lets the loop go on, so one run reports every wrong row. The text goes through
  // visible() because some rows hold tabs, line ends and box bytes.
  for (const AgeCase& c : cases)
    EXPECT_EQ(article_age(c.date_text, c.today), c.age)
        << "case: " << c.name << ", text: " << testing::visible(c.date_text) << ", today " << c.today.year << "-"
        << c.today.month << "-" << c.today.day;
}

// One day ahead is tolerated and two are not. On 31 December 2026 the date 1-1-27 gives nothing,
// while 1-2-27 gives 2 January 2027. A text without a readable date gives nothing either, however
// far back the clock stands.
TEST(DateAheadOf, OnlyADateMoreThanOneDayAfterToday) {
  struct Case {
    const char* name;
    LocalTime today;
    std::string date_text;
    // The date expected back, or nullopt when the clock is not behind. Its hour and minute are
    // filled in as 0 but are not compared below.
    std::optional<LocalTime> ahead;
  };
  const Case cases[] = {
      {"today", on(1991, 6, 1), "Date: 6-1-91", std::nullopt},
      {"yesterday", on(1991, 6, 1), "Date: 5-31-91", std::nullopt},
      {"tomorrow is still a right clock", on(1991, 6, 1), "Date: 6-2-91", std::nullopt},
      {"two days ahead", on(1991, 6, 1), "Date: 6-3-91", on(1991, 6, 3, 0, 0)},
      {"a dead battery's 1 January 1980", on(1980, 1, 1, 0, 0), "Date: 12-22-26  Time: 4:15 AM",
       on(2026, 12, 22, 0, 0)},
      {"tomorrow across the year end", on(2026, 12, 31), "Date: 1-1-27", std::nullopt},
      {"two days across the year end", on(2026, 12, 31), "Date: 1-2-27", on(2027, 1, 2, 0, 0)},
      {"a date that cannot be read", on(1980, 1, 1), "Date: 2-30-26", std::nullopt},
      {"no date", on(1980, 1, 1), "Date: soon", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<LocalTime> got = date_ahead_of(c.date_text, c.today);
    // ASSERT ends the test here on a mismatch, because the lines below dereference both optionals;
    // past this check either both hold a date or neither does.
    ASSERT_EQ(got.has_value(), c.ahead.has_value()) << "case: " << c.name;
    if (!got) continue;
    EXPECT_EQ(got->year, c.ahead->year) << "case: " << c.name;
    EXPECT_EQ(got->month, c.ahead->month) << "case: " << c.name;
    EXPECT_EQ(got->day, c.ahead->day) << "case: " << c.name;
  }
}

// The shape is six blanks, 0xC9, one or more 0xCD, 0xBB, two blanks and "Date: ", matched from the
// first byte. What follows the marker is not judged, so "Date: never" still makes a box top, and
// so does a line that ends right after the marker.
TEST(IsBoxTop, OnlyTheShapeABoxTopHasFromItsFirstCharacter) {
  // Being a std::string, this makes the + chains below work; two string literals cannot be added
  // to each other.
  const std::string rules2 = "\xCD\xCD";
  struct Case {
    const char* name;
    std::string line;
    bool box_top;
  };
  // Most rows that fail differ from a box top in one place, so each guards one part of the shape.
  // The colour row fails because its line begins with an escape sequence and not with the six
  // blanks: the function takes lines without colour sequences.
  const Case cases[] = {
      {"a box top as written", "      \xC9" + rules2 + "\xBB  Date: 6-1-91  Time: 3:45 PM", true},
      {"one rule", "      \xC9\xCD\xBB  Date: 6-1-91", true},
      {"37 rules", "      \xC9" + std::string(37, '\xCD') + "\xBB  Date: 12-25-91  Time: 12:00 PM", true},
      {"the shape with a date that is refused", "      \xC9" + rules2 + "\xBB  Date: never", true},
      {"the shape up to the marker", "      \xC9" + rules2 + "\xBB  Date: ", true},
      {"no rule", "      \xC9\xBB  Date: 6-1-91", false},
      {"five blanks", "     \xC9" + rules2 + "\xBB  Date: 6-1-91", false},
      {"seven blanks", "       \xC9" + rules2 + "\xBB  Date: 6-1-91", false},
      {"a tab in front", "\t      \xC9" + rules2 + "\xBB  Date: 6-1-91", false},
      {"one blank before the marker", "      \xC9" + rules2 + "\xBB Date: 6-1-91", false},
      {"three blanks before the marker", "      \xC9" + rules2 + "\xBB   Date: 6-1-91", false},
      {"no blank after the colon", "      \xC9" + rules2 + "\xBB  Date:6-1-91", false},
      {"small letter", "      \xC9" + rules2 + "\xBB  date: 6-1-91", false},
      {"another byte among the rules", "      \xC9\xCDx\xCD\xBB  Date: 6-1-91", false},
      {"a bottom line's corners", "      \xC8" + rules2 + "\xBC  Date: 6-1-91", false},
      {"the box without the date part", "      \xC9" + rules2 + "\xBB", false},
      {"the box and two blanks", "      \xC9" + rules2 + "\xBB  ", false},
      {"a colour box top", "\x1B[44m\x1B[33m      \xC9" + rules2 + "\xBB\x1B[40m\x1B[36m  Date: 6-1-91", false},
      {"a body line holding Date:", "Meeting Date: 3-1-25", false},
      {"a headline holding Date:", "\xCD\xCD\xCD\xCD\xCD\xCD\xB9 Date: 3-1-25 \xCC\xCD\xCD", false},
      {"six blanks only", "      ", false},
      {"empty line", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_box_top(c.line), c.box_top) << "case: " << c.name << ", line: " << testing::visible(c.line);
}

}  // namespace
}  // namespace quirel

// Day numbers and the acceptance rule of dates, with a fixed today.
#include "text/calendar.h"

#include <gtest/gtest.h>

namespace quirel {
namespace {

// Plain ints let a case hold dates that no calendar has, such as month 13 or year -1.
struct Date {
  int year, month, day;
};

std::ostream& operator<<(std::ostream& out, const Date& d) {
  return out << d.year << "-" << d.month << "-" << d.day;
}

// The four-argument day_of_year counts from 0, so 1 January gives 0 and 31 December 364, or 365 in
// a leap year. A date it refuses gives the number of `today` instead. No accepted case here has
// the number 151, so that result can only come from the fallback.
TEST(Calendar, DayOfYearOfAGivenDate) {
  // The five months before June 1991 have 31+28+31+30+31 = 151 days, which is the number of 1 June
  // when counting from 0.
  const LocalTime today{1991, 6, 1, 12, 0};  // day 151
  struct Case {
    Date date;
    int number;
  };
  const Case cases[] = {
      {{1991, 1, 1}, 0},     {{1991, 12, 31}, 364}, {{1992, 12, 31}, 365}, {{1991, 6, 12}, 162},
      {{1991, 3, 1}, 59},    {{1992, 2, 29}, 59},   {{1992, 3, 1}, 60},    {{2000, 3, 1}, 60},
      {{2000, 12, 31}, 365}, {{2024, 12, 31}, 365}, {{1980, 1, 1}, 0},     {{2099, 12, 31}, 364},
      // refused: today's number
      {{1991, 2, 29}, 151},  {{1991, 4, 31}, 151},  {{1991, 0, 1}, 151},   {{1991, 1, 0}, 151},
      {{1991, 13, 1}, 151},  {{1900, 1, 1}, 151},   {{1979, 12, 31}, 151}, {{2100, 1, 1}, 151},
      {{1991, 255, 1}, 151}, {{1991, 1, 32}, 151},  {{-1, 1, 1}, 151},
  };
  for (const Case& c : cases) {
    const Date& d = c.date;
    // Every year in the table fits 16 signed bits and every month and day fits 8 unsigned bits, so
    // the casts change no value, not even -1 or 255.
    EXPECT_EQ(day_of_year(static_cast<std::int16_t>(d.year), static_cast<std::uint8_t>(d.month),
                          static_cast<std::uint8_t>(d.day), today),
              c.number)
        << "date: " << d;
  }
}

TEST(Calendar, TodaysDayOfYearDependsOnTheDateAlone) {
  struct Case {
    LocalTime today;
    int number;
  };
  const Case cases[] = {
      {{1991, 1, 1, 0, 0}, 0},    {{1991, 1, 1, 23, 59}, 0},  {{1991, 12, 31, 0, 0}, 364},
      {{1992, 12, 31, 23, 59}, 365}, {{1992, 2, 29, 12, 0}, 59}, {{2026, 3, 29, 2, 30}, 87},
      {{2026, 10, 25, 2, 30}, 297},
  };
  for (const Case& c : cases)
    EXPECT_EQ(day_of_year(c.today), c.number)
        << "today: " << Date{c.today.year, c.today.month, c.today.day} << " " << c.today.hour << ":" << c.today.minute;
}

TEST(Calendar, AcceptsRealDatesFrom1980To2099) {
  struct Case {
    Date date;
    bool accepted;
  };
  const Case cases[] = {
      {{1980, 1, 1}, true},   {{2099, 12, 31}, true}, {{1979, 12, 31}, false}, {{2100, 1, 1}, false},
      {{1992, 2, 29}, true},  {{1991, 2, 29}, false}, {{2000, 2, 29}, true},   {{1991, 2, 28}, true},
      {{1991, 4, 30}, true},  {{1991, 4, 31}, false}, {{1991, 1, 31}, true},   {{1991, 0, 10}, false},
      {{1991, 13, 10}, false}, {{1991, 5, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(date_accepted(c.date.year, c.date.month, c.date.day), c.accepted) << "date: " << c.date;
}

// 1980 begins 10*365 days plus the leap days of 1972 and 1976 after the epoch, hence 3652. Dates
// before 1970 count negative, and 1600 shows that the count is not bound to the accepted range.
TEST(Calendar, DaysSinceEpochCountsCalendarDays) {
  struct Case {
    Date date;
    long days;
  };
  const Case cases[] = {
      {{1970, 1, 1}, 0},  {{1969, 12, 31}, -1}, {{1980, 1, 1}, 3652},   {{1991, 6, 1}, 7821},
      {{2000, 3, 1}, 11017}, {{2099, 12, 31}, 47481}, {{1600, 3, 1}, -135080},
  };
  for (const Case& c : cases) EXPECT_EQ(days_since_epoch(c.date.year, c.date.month, c.date.day), c.days) << "date: " << c.date;

  // Every day of the accepted range is one more than the day before.
  long previous = days_since_epoch(1979, 12, 31);
  for (int year = 1980; year <= 2099; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= 31; ++day) {
        // Skipping 31 April leaves `previous` at 30 April, so 1 May must be exactly one more.
        if (!date_accepted(year, month, day)) continue;
        long days = days_since_epoch(year, month, day);
        ASSERT_EQ(days, previous + 1) << "date: " << Date{year, month, day};
        previous = days;
      }
}

}  // namespace
}  // namespace quirel

// The date and time stamps beside the headline box, from a fixed clock.
#include "text/date_stamp.h"

#include <gtest/gtest.h>

namespace quirel {
namespace {

// Only the year is padded: 2009 gives "09" and 2000 gives "00", while March stays "3". The century
// is lost, so 1999 and 2099 both end in "99".
TEST(DateStamp, MonthDayAndTwoDigitYearWithoutLeadingZeros) {
  struct Case {
    int year, month, day;
    const char* stamp;
  };
  const Case cases[] = {
      {1991, 6, 1, "6-1-91"},    {1991, 12, 25, "12-25-91"}, {1980, 1, 1, "1-1-80"},  {1999, 12, 31, "12-31-99"},
      {2000, 1, 1, "1-1-00"},    {2009, 3, 4, "3-4-09"},     {2026, 12, 22, "12-22-26"}, {2099, 10, 5, "10-5-99"},
  };
  for (const Case& c : cases) {
    LocalTime now{c.year, c.month, c.day, 15, 45};
    EXPECT_EQ(date_stamp(now), c.stamp) << "date: " << c.year << "-" << c.month << "-" << c.day;
  }
}

// Hours 0 and 12 both show as 12, and PM starts at noon: 15:45 becomes 3:45 PM. Minutes are padded
// to two digits, hours are not.
TEST(TimeStamp, TwelveHourTimeWithTwoDigitMinutes) {
  struct Case {
    int hour, minute;
    const char* stamp;
  };
  const Case cases[] = {
      {0, 0, "12:00 AM"},  {0, 5, "12:05 AM"},  {9, 7, "9:07 AM"},   {11, 59, "11:59 AM"}, {12, 0, "12:00 PM"},
      {12, 30, "12:30 PM"}, {13, 0, "1:00 PM"}, {15, 45, "3:45 PM"}, {23, 59, "11:59 PM"}, {1, 10, "1:10 AM"},
  };
  for (const Case& c : cases) {
    LocalTime now{1991, 6, 1, c.hour, c.minute};
    EXPECT_EQ(time_stamp(now), c.stamp) << "time: " << c.hour << ":" << c.minute;
  }
}

}  // namespace
}  // namespace quirel

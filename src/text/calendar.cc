/*
 * Finds the day of the year by adding up month lengths, and the day count since 1970 by arithmetic
 * alone, with its own century rule instead of leap_year().
 */
#include "text/calendar.h"

namespace quirel {
namespace {

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

int plain_day_of_year(int year, int month, int day) {
  int number = day - 1;
  // For 1 March 2024 this adds 31 and 29 to 0, giving 60.
  for (int m = 1; m < month; ++m) number += days_in_month(year, m);
  return number;
}

}  // namespace

bool leap_year(int year) { return year % 4 == 0; }

bool date_accepted(int year, int month, int day) {
  return year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

int day_of_year(const LocalTime& today) { return plain_day_of_year(today.year, today.month, today.day); }

int day_of_year(std::int16_t year, std::uint8_t month, std::uint8_t day, const LocalTime& today) {
  if (!date_accepted(year, month, day)) return day_of_year(today);
  return plain_day_of_year(year, month, day);
}

long days_since_epoch(int year, int month, int day) {
  // Counts from 1 March so that the leap day is the last day of a year.
  long y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so a negative year is lowered first: -1 gives era -1, keeping
  // year_of_era within 0 to 399.
  long era = (y >= 0 ? y : y - 399) / 400;
  long year_of_era = y - era * 400;
  long shifted_month = month > 2 ? month - 3 : month + 9;
  // Days before the month, counted from March: April (1) gives 31, May (2) 61.
  long day_of_shifted_year = (153 * shifted_month + 2) / 5 + day - 1;
  long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_shifted_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace quirel

// Day numbers of the calendar: the day of the year that expiry and the
// headline box speak of, and plain day counts for article ages. Everything
// here depends on the date alone, never on the time of day or time zone.
#pragma once

#include <cstdint>

#include "io/local_time.h"

namespace quirel {

// True for a year divisible by 4; every accepted year (1980-2099) follows it.
bool leap_year(int year);

// True when the date lies from 1980 to 2099 and the day exists in its month
// (29 February only in leap years).
bool date_accepted(int year, int month, int day);

// The day of the year of `today`, 0 for 1 January up to 364 (365 in a leap
// year).
int day_of_year(const LocalTime& today);

// The day of the year of the given date, or today's when the date is not
// accepted.
int day_of_year(std::int16_t year, std::uint8_t month, std::uint8_t day, const LocalTime& today);

// The number of days from 1 January 1970 to the given date of the proleptic
// Gregorian calendar; the difference of two is the days between them.
long days_since_epoch(int year, int month, int day);

}  // namespace quirel

// The date and time stamps written beside the headline box.
#pragma once

#include <string>

#include "io/local_time.h"

namespace quirel {

// Month and day without leading zeros and the last two digits of the year,
// joined by hyphens: 6-1-91, 12-25-91, 12-22-26.
std::string date_stamp(const LocalTime& now);

// The twelve-hour time with two-digit minutes and AM or PM: 12:05 AM,
// 9:07 AM, 12:30 PM, 3:45 PM.
std::string time_stamp(const LocalTime& now);

}  // namespace quirel

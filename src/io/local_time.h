// A moment of the local clock: what the newspaper stamps and the article
// ages are made from (to the minute), and the stamps of the run's log (to the
// second).
#pragma once

namespace quirel {

// The local date and time of day, as the system clock keeps them.
struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;   // 0-59
  int second = 0;   // 0-59 (60 in a leap second)
};

}  // namespace quirel

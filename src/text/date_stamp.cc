/*
 * Formats a LocalTime as a short date and a twelve-hour time, field by field and without the
 * locale.
 */
#include "text/date_stamp.h"

namespace quirel {

std::string date_stamp(const LocalTime& now) {
  std::string year = std::to_string(now.year);
  return std::to_string(now.month) + "-" + std::to_string(now.day) + "-" +
         (year.size() > 2 ? year.substr(2) : year);
}

std::string time_stamp(const LocalTime& now) {
  // Hour 0 gives 12, 12 stays and 15 gives 3.
  int hour = now.hour == 0 ? 12 : now.hour > 12 ? now.hour - 12 : now.hour;
  const char minute[] = {static_cast<char>('0' + now.minute / 10), static_cast<char>('0' + now.minute % 10), '\0'};
  return std::to_string(hour) + ":" + minute + (now.hour > 11 ? " PM" : " AM");
}

}  // namespace quirel

// The one line a complete run writes to a log just before "All Done": what
// the newspaper now holds.
#pragma once

#include <string>

#include "newspaper/page_report.h"

namespace quirel {

// "Newspaper: 3 articles; new on top: \"Club meeting moved\"; dropped: the
// article of 12-01-26 and every older one", without a line end. The headline
// is in UTF-8 with control bytes as '?'.
std::string summary_line(const PageReport& report);

}  // namespace quirel

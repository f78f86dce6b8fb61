// The lines of QUIREL.CFG that are read by the rules but are probably not
// what the sysop meant: a flag of "Yes", a colour of 12, days to keep of
// "fourteen". Noting them changes nothing of how the file is read.
#pragma once

#include <string>
#include <vector>

#include "config/news_config.h"

namespace quirel {

// One text line for each slip, "line N: " followed by the line's text in
// double quotes (control bytes shown as '?') and what it is read as.
// `lines` are the settings' lines as read (as many as the file has, at most
// setting_count), `config` what was read from them; `beyond` is the number
// of the first line after the settings that holds more than blanks, 0 when
// there is none, and `beyond_text` its text.
std::vector<std::string> config_warnings(const std::vector<std::string>& lines, const NewsConfig& config,
                                         int beyond, const std::string& beyond_text);

}  // namespace quirel

// The settings of a run, as QUIREL.CFG gives them (read_config.h reads it).
#pragma once

#include <cstdint>
#include <string>

namespace quirel {

// The colours of one part of the colour newspaper, as ANSI colour numbers.
struct ColourPair {
  std::int16_t background = 0;
  std::int16_t foreground = 0;
};

struct NewsConfig {
  std::string plain_path;          // the plain newspaper
  std::string colour_path;         // the colour newspaper
  bool clear_screen_flag = false;  // each newspaper begins with a clear-screen line
  bool end_mark_flag = false;      // the end mark is written after the last article
  ColourPair box;                  // the headline box's frame
  ColourPair headline;             // the headline inside the box
  ColourPair date_line;            // the date and time beside the box
  ColourPair body;                 // the article's body lines
  std::int16_t keep_days = 0;      // articles older than this many days are dropped
};

// A colour number above 8, or one whose line is missing, becomes this: the
// terminal's default colour in an SGR sequence (49 and 39).
inline constexpr std::int16_t default_colour = 9;

}  // namespace quirel

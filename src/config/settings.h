// The settings of QUIREL.CFG, one a line, as one table: reading the file,
// noting its slips and --check's list of what was read all walk it.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "config/news_config.h"

namespace quirel {

struct Setting {
  // How the line is read, and what is noted of it.
  enum class Kind {
    path,    // the whole line (on Windows the path inside double quotes)
    flag,    // on only as Y or y
    colour,  // a number; above 8, or missing, default_colour
    days,    // a number; missing, 0
  };
  int line;          // counted from 1
  const char* name;  // as --check lists it
  Kind kind;
  // The field it sets: one of these, as its kind says (a colour is
  // `colour` of the ColourPair `pair`).
  std::string NewsConfig::*path = nullptr;
  bool NewsConfig::*flag = nullptr;
  ColourPair NewsConfig::*pair = nullptr;
  std::int16_t ColourPair::*colour = nullptr;
  std::int16_t NewsConfig::*days = nullptr;
};

inline constexpr Setting settings[] = {
    {.line = 1, .name = "plain newspaper", .kind = Setting::Kind::path, .path = &NewsConfig::plain_path},
    {.line = 2, .name = "colour newspaper", .kind = Setting::Kind::path, .path = &NewsConfig::colour_path},
    {.line = 3, .name = "clear-screen flag", .kind = Setting::Kind::flag, .flag = &NewsConfig::clear_screen_flag},
    {.line = 4, .name = "end-mark flag", .kind = Setting::Kind::flag, .flag = &NewsConfig::end_mark_flag},
    {.line = 5, .name = "box background", .kind = Setting::Kind::colour, .pair = &NewsConfig::box,
     .colour = &ColourPair::background},
    {.line = 6, .name = "box foreground", .kind = Setting::Kind::colour, .pair = &NewsConfig::box,
     .colour = &ColourPair::foreground},
    {.line = 7, .name = "headline background", .kind = Setting::Kind::colour, .pair = &NewsConfig::headline,
     .colour = &ColourPair::background},
    {.line = 8, .name = "headline foreground", .kind = Setting::Kind::colour, .pair = &NewsConfig::headline,
     .colour = &ColourPair::foreground},
    {.line = 9, .name = "date background", .kind = Setting::Kind::colour, .pair = &NewsConfig::date_line,
     .colour = &ColourPair::background},
    {.line = 10, .name = "date foreground", .kind = Setting::Kind::colour, .pair = &NewsConfig::date_line,
     .colour = &ColourPair::foreground},
    {.line = 11, .name = "body background", .kind = Setting::Kind::colour, .pair = &NewsConfig::body,
     .colour = &ColourPair::background},
    {.line = 12, .name = "body foreground", .kind = Setting::Kind::colour, .pair = &NewsConfig::body,
     .colour = &ColourPair::foreground},
    {.line = 13, .name = "days to keep", .kind = Setting::Kind::days, .days = &NewsConfig::keep_days},
};

// How many lines of the file are read.
inline constexpr int setting_count = static_cast<int>(std::size(settings));

constexpr bool settings_in_line_order() {
  for (int i = 0; i < setting_count; ++i)
    if (settings[i].line != i + 1) return false;
  return true;
}
static_assert(settings_in_line_order(), "each setting is the line its place in the table gives");

// Sets the field of `setting` in *config from its line as read: `present`
// is false when the file ended before the line, `windows_conventions`
// whether a path may be given in double quotes.
void read_setting(const Setting& setting, bool present, const std::string& line, bool windows_conventions,
                  NewsConfig* config);

// The value of `setting` in `config` as --check shows it: a path as
// printable text, a flag as on or off, a number in decimal.
std::string setting_value(const Setting& setting, const NewsConfig& config);

}  // namespace quirel

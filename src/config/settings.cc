/*
 * Turns a line of the file into the NewsConfig field its Setting points to, and that field back
 * into text. Both ways switch on the kind, which must match the member pointer that is set: the
 * others are null.
 */
#include "config/settings.h"

#include "text/string_helpers.h"

namespace quirel {
namespace {

// On Windows a path may be given in double quotes; no file name there can
// hold one.
std::string path_of(const std::string& line, bool quotes_are_syntax) {
  // A lone quote is both front and back, so the size check keeps it as written.
  if (quotes_are_syntax && line.size() >= 2 && line.front() == '"' && line.back() == '"')
    return line.substr(1, line.size() - 2);
  return line;
}

std::int16_t colour_of(bool present, const std::string& line) {
  if (!present) return default_colour;
  std::int16_t value = decimal_value(line);
  // 8 is kept and 9 gives default_colour.
  return value > 8 ? default_colour : value;
}

}  // namespace

void read_setting(const Setting& setting, bool present, const std::string& line, bool windows_conventions,
                  NewsConfig* config) {
  switch (setting.kind) {
    case Setting::Kind::path:
      config->*setting.path = path_of(line, windows_conventions);
      break;
    case Setting::Kind::flag:
      // The whole line must match, so a Y with a space after it is off.
      config->*setting.flag = line == "Y" || line == "y";
      break;
    case Setting::Kind::colour:
      (config->*setting.pair).*setting.colour = colour_of(present, line);
      break;
    case Setting::Kind::days:
      config->*setting.days = decimal_value(line);
      break;
  }
}

std::string setting_value(const Setting& setting, const NewsConfig& config) {
  switch (setting.kind) {
    case Setting::Kind::path:
      return printable(config.*setting.path);
    case Setting::Kind::flag:
      return config.*setting.flag ? "on" : "off";
    case Setting::Kind::colour:
      return std::to_string((config.*setting.pair).*setting.colour);
    case Setting::Kind::days:
      return std::to_string(config.*setting.days);
  }
  return "";
}

}  // namespace quirel

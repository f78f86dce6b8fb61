#include "config/config_warnings.h"

#include <cstddef>

#include "text/string_helpers.h"

namespace quirel {
namespace {

constexpr int setting_lines = 13;

enum class Number { whole, text_after, none };

// How a number line reads: a number alone, a number with more after it, or
// no number at all (which decimal_value reads as 0).
Number number_shape(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return Number::none;
  return i == text.size() ? Number::whole : Number::text_after;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Built piece by piece: an optimised GCC 12 warns, wrongly, about a
// one-character literal + std::string.
std::string quoted(const std::string& text) {
  std::string result(1, '"');
  result += printable(text);
  result += '"';
  return result;
}

std::string at(int number) { return "line " + std::to_string(number) + ": "; }

const char* drop_rule(int keep_days) {
  return keep_days < 0 ? "every article is dropped, today's too" : "every article but today's is dropped";
}

void colour_slips(int number, const std::string& text, std::vector<std::string>* out) {
  Number shape = number_shape(text);
  if (shape == Number::none) {
    out->push_back(at(number) + quoted(text) + " is not a number: it is read as 0 (black)");
    return;
  }
  std::int16_t value = decimal_value(text);
  if (shape == Number::text_after) out->push_back(at(number) + quoted(text) + " is read as " + std::to_string(value));
  if (value > 8)
    out->push_back(at(number) + quoted(text) +
                   " is not a colour from 0 to 7: it is read as the terminal's default colour");
  else if (value < 0 || value == 8)
    out->push_back(at(number) + quoted(text) +
                   " is not a colour from 0 to 7: it makes a colour sequence that terminals do not understand");
}

void days_slips(int number, const std::string& text, std::int16_t keep_days, std::vector<std::string>* out) {
  Number shape = number_shape(text);
  if (shape == Number::none) {
    out->push_back(at(number) + quoted(text) + " is not a number: it is read as 0 days to keep, so " +
                   drop_rule(0));
    return;
  }
  if (shape == Number::text_after)
    out->push_back(at(number) + quoted(text) + " is read as " + std::to_string(keep_days));
  if (keep_days <= 0)
    out->push_back(at(number) + quoted(text) + ": with " + std::to_string(keep_days) + " days to keep, " +
                   drop_rule(keep_days));
}

// What the lines from `first` (counted from 0) to the end stand for when
// they are missing.
std::string missing_meaning(int first) {
  std::vector<std::string> parts;
  if (first <= 1) parts.push_back(first == 0 ? "both newspaper paths are empty" : "the colour newspaper's path is empty");
  if (first <= 3) parts.push_back(first == 3 ? "the end-mark flag is off" : "the flags are off");
  if (first <= 11) parts.push_back("the colours are the terminal's default");
  parts.push_back(std::string("the days to keep are 0, so ") + drop_rule(0));
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

}  // namespace

std::vector<std::string> config_warnings(const std::vector<std::string>& lines, const NewsConfig& config,
                                         int beyond, const std::string& beyond_text) {
  std::vector<std::string> out;
  const int count = static_cast<int>(lines.size());
  const std::string* paths[] = {&config.plain_path, &config.colour_path};
  for (int i = 0; i < count && i < 2; ++i) {
    const std::string& path = *paths[i];
    if (!path.empty() && (blank(path.front()) || blank(path.back())))
      out.push_back(at(i + 1) + quoted(lines[i]) + " has blanks at its start or end: they are part of the path");
  }
  for (int i = 2; i < count && i < 4; ++i) {
    const std::string& flag = lines[i];
    if (flag != "Y" && flag != "y" && flag != "N" && flag != "n" && !flag.empty())
      out.push_back(at(i + 1) + quoted(flag) + " is read as off: a flag is on only as Y or y");
  }
  for (int i = 4; i < count && i < 12; ++i) colour_slips(i + 1, lines[i], &out);
  if (count >= setting_lines) days_slips(setting_lines, lines[12], config.keep_days, &out);
  if (count < setting_lines)
    out.push_back(at(count + 1) + "missing, with every line after it (the file has " + std::to_string(count) +
                  (count == 1 ? " line" : " lines") + " of 13): " + missing_meaning(count));
  if (beyond > 0) out.push_back(at(beyond) + quoted(beyond_text) + " is past the 13 settings and is not read");
  return out;
}

}  // namespace quirel

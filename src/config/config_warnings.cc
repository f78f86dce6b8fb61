/*
 * Looks at each setting's line beside the value that was read from it and words a warning where
 * the two may surprise the sysop. config_warnings walks the lines and the settings table in step
 * and picks the check by the setting's kind; the helpers append to the same list, so warnings come
 * in line order. Missing lines and text past the settings are noted last. Nothing here changes the
 * configuration.
 */
#include "config/config_warnings.h"

#include <algorithm>
#include <cstddef>

#include "config/settings.h"
#include "text/string_helpers.h"

namespace quirel {
namespace {

enum class Number { whole, text_after, none };

// How a number line reads: a number alone, a number with more after it, or
// no number at all (which decimal_value reads as 0).
Number number_shape(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // One sign at most is passed over, so "-" alone or "+-3" has no digits and counts as no number.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return Number::none;
  // Blanks after the digits count as text too: "7 " is text_after, while " 7" is whole.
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

// Meant for 0 or less; the callers do not ask about a positive number of days.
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
  // No return here: a line such as "12 red" gets this warning and the one about its range as well.
  if (shape == Number::text_after) out->push_back(at(number) + quoted(text) + " is read as " + std::to_string(value));
  // The split follows colour_of in news_config.cc, which replaces only values above 8 by the
  // default colour; 8 and negative values are kept and reach the colour sequence.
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
  // Tested on the value as read, so "0 days" gets both this warning and the one above.
  if (keep_days <= 0)
    out->push_back(at(number) + quoted(text) + ": with " + std::to_string(keep_days) + " days to keep, " +
                   drop_rule(keep_days));
}

// What the lines from `first` (counted from 0) to the end stand for when
// they are missing.
std::string missing_meaning(int first) {
  int paths = 0, flags = 0, colours = 0;
  for (int i = first; i < setting_count; ++i) {
    // Each comparison adds 1 when it holds. From first = 3 on, the counts are no path, one flag
    // and eight colours.
    paths += settings[i].kind == Setting::Kind::path;
    flags += settings[i].kind == Setting::Kind::flag;
    colours += settings[i].kind == Setting::Kind::colour;
  }
  std::vector<std::string> parts;
  // Lines go missing only from the end, so a single missing path is the second one, the colour
  // newspaper's; the single flag below is the end mark for the same reason.
  if (paths > 0) parts.push_back(paths > 1 ? "both newspaper paths are empty" : "the colour newspaper's path is empty");
  if (flags > 0) parts.push_back(flags > 1 ? "the flags are off" : "the end-mark flag is off");
  if (colours > 0) parts.push_back("the colours are the terminal's default");
  // Added without a count: the days are the last setting, so they are missing whenever any line
  // is.
  parts.push_back(std::string("the days to keep are 0, so ") + drop_rule(0));
  std::string text;
  // Joins the parts with commas and a last "and": three parts read "a, b and c", and one part
  // stands alone.
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

}  // namespace

std::vector<std::string> config_warnings(const std::vector<std::string>& lines, const NewsConfig& config,
                                         int beyond, const std::string& beyond_text) {
  std::vector<std::string> out;
  // Bounds the index for both the lines and the settings table.
  const int count = std::min(static_cast<int>(lines.size()), setting_count);
  for (int i = 0; i < count; ++i) {
    const Setting& setting = settings[i];
    const std::string& line = lines[i];
    switch (setting.kind) {
      case Setting::Kind::path: {
        // The path as read, not the line: where double quotes were taken off, blanks just inside
        // them are still found.
        const std::string& path = config.*setting.path;
        if (!path.empty() && (blank(path.front()) || blank(path.back())))
          out.push_back(at(setting.line) + quoted(line) + " has blanks at its start or end: they are part of the path");
        break;
      }
      case Setting::Kind::flag:
        // An empty line is off without a warning.
        if (line != "Y" && line != "y" && line != "N" && line != "n" && !line.empty())
          out.push_back(at(setting.line) + quoted(line) + " is read as off: a flag is on only as Y or y");
        break;
      case Setting::Kind::colour:
        colour_slips(setting.line, line, &out);
        break;
      case Setting::Kind::days:
        days_slips(setting.line, line, config.*setting.days, &out);
        break;
    }
  }
  const std::string all = std::to_string(setting_count);
  if (count < setting_count)
    out.push_back(at(count + 1) + "missing, with every line after it (the file has " + std::to_string(count) +
                  (count == 1 ? " line" : " lines") + " of " + all + "): " + missing_meaning(count));
  // read_config looks for such a line only when all the settings are present, so from there this
  // warning and the one above do not come together.
  if (beyond > 0) out.push_back(at(beyond) + quoted(beyond_text) + " is past the " + all + " settings and is not read");
  return out;
}

}  // namespace quirel

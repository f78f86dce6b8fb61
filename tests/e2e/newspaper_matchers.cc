/*
 * Finds the boxes in a newspaper's bytes: each line is stripped of colour and tested as a box top,
 * and the line below a match gives the headline.
 */
#include "e2e/newspaper_matchers.h"

#include "e2e/harness.h"

namespace quirel::e2e {

bool looks_like_box_top(std::string_view line) {
  constexpr std::string_view front = "      \xC9";
  if (!line.starts_with(front)) return false;
  line.remove_prefix(front.size());
  std::size_t rules = line.find_first_not_of('\xCD');
  // 0 means no ═ at all, npos that nothing follows them.
  if (rules == 0 || rules == std::string_view::npos) return false;
  return line.substr(rules).starts_with("\xBB  Date: ");
}

std::string headline_in_box(std::string_view middle) {
  std::size_t from = middle.find("\xB9 "), to = middle.rfind(" \xCC");
  // The two marks may share a blank: in "\xB9 \xCC" from is 0 and to is 1, and the length below
  // would wrap.
  if (from == std::string_view::npos || to == std::string_view::npos || to < from + 2) return "";
  return std::string(middle.substr(from + 2, to - from - 2));
}

std::vector<Box> boxes_in(const std::string& newspaper) {
  std::vector<std::string> lines = split_lines(newspaper);
  std::vector<Box> found;
  // Written as i + 1 so that an empty newspaper doesn't wrap; a top on the last line has no
  // headline line and is passed over.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string top = without_colour(lines[i]);
    if (!looks_like_box_top(top)) continue;
    found.push_back({headline_in_box(without_colour(lines[i + 1])), top.substr(top.find("Date: "))});
  }
  return found;
}

std::vector<std::string> headlines_in(const std::string& newspaper) {
  std::vector<std::string> headlines;
  for (const Box& box : boxes_in(newspaper)) headlines.push_back(box.headline);
  return headlines;
}

std::string stamp_of(const LocalTime& date) {
  std::string year = std::to_string(date.year);
  // Keeps the last two digits, 2005 giving "05"; a one-digit year would make substr throw.
  return std::to_string(date.month) + "-" + std::to_string(date.day) + "-" + year.substr(year.size() - 2);
}

}  // namespace quirel::e2e

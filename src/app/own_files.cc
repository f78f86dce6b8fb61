/*
 * Decides whether the last part of a path, in any mix of case, is one of the names reserved here
 * or ends in the stage suffix.
 */
#include "app/own_files.h"

#include <string>

namespace quirel {
namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

}  // namespace

bool names_own_file(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name = upper(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // Only `name` is folded, so a constant holding a lower-case letter would never match.
  for (const char* own : {config_file_name, working_plain_name, working_colour_name, lock_file_name,
                          commit_marker_name, commit_marker_temp_name, article_spool_name})
    if (name == own) return true;
  return name.ends_with(upper(stage_suffix));
}

}  // namespace quirel

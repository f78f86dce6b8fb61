/*
 * Writes a fixed table of lines through Env, one console write per line, with screen control only
 * on a terminal.
 */
#include "app/banner.h"

#include <string>

namespace quirel {
namespace {

constexpr std::string_view lines[] = {
    version_line,
    "A Vendrake Newspaper Generator",
    "Release Date June 1, 1991",
    "Puts each new article on top of the board's newspaper,",
    "carries the older ones over and drops the expired ones.",
    "Free to use on any board.",
    "",
};

// The table's seven entries, its blank last one included, fill rows 4 to 10.
constexpr int banner_row = 4;

}  // namespace

void show_banner(Env* env, bool terminal) {
  if (terminal) {
    env->console_clear();
    env->console_move_to(banner_row, 1);
    // The cursor is still hidden on return.
    env->console_show_cursor(false);
  }
  for (std::string_view line : lines) {
    std::string text(line);
    text.push_back('\n');
    env->console_write(text);
  }
}

}  // namespace quirel

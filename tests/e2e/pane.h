// Running a shell line in a real terminal: a fresh tmux pane of 80 by 25
// that takes UTF-8, read once the line has ended.
#pragma once

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quirel::e2e {

struct Pane {
  int status = -1;                       // the line's exit status; -1 when it never ended
  std::vector<std::string> rows;         // the screen's text, trailing blanks trimmed
  std::vector<std::string> styled_rows;  // the same with the colours as escape sequences
  std::string cursor;                    // "row,column visible", counted from 1
  bool alternate_screen = false;         // the terminal was left on its alternate screen
};

// True when tmux is installed.
bool tmux_available();

// The lines of `text`, trailing blanks trimmed.
std::vector<std::string> rows_of(const std::string& text);

// Runs `shell_line` in `box`'s directory in a fresh pane and reads the screen
// once it has ended.
Pane run_in_pane(const Sandbox& box, const std::string& shell_line);

}  // namespace quirel::e2e

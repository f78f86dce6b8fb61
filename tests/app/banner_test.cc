// The banner: rows 4 to 10 on a terminal, plain lines otherwise.
#include "app/banner.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_env.h"

namespace quirel {
namespace {

// Splits at line ends, keeping empty lines. A text that stops without a line end gets a suffix on
// its last line, so that the comparison fails visibly: "a\nb" gives "a" and "b(no line end)".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "(no line end)");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void check_lines(const std::vector<std::string>& lines) {
  // Must be an ASSERT, because the fixed indices below would run past a shorter list.
  ASSERT_EQ(lines.size(), 7u) << "seven lines: rows 4 to 10";
  EXPECT_EQ(lines[0], "QUIREL - Version 1.04");
  EXPECT_EQ(lines[1], "A Vendrake Newspaper Generator");
  EXPECT_EQ(lines[2], "Release Date June 1, 1991");
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(lines[static_cast<std::size_t>(i)].empty()) << "credit line " << i - 2;
  EXPECT_EQ(lines[6], "");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

TEST(Banner, OnATerminalClearsTheScreenAndStartsAtRowFour) {
  testing::MemoryEnv env;
  env.terminal = true;
  show_banner(&env, true);
  const std::string screen = "<clear><move 4,1><cursor off>";
  // Asserted before the prefix is cut off: substr would throw on an output shorter than it.
  ASSERT_TRUE(env.out.starts_with(screen)) << env.out;
  check_lines(lines_of(env.out.substr(screen.size())));
  EXPECT_EQ(env.err, "");
}

TEST(Banner, OtherwisePlainLinesOnly) {
  testing::MemoryEnv env;
  show_banner(&env, false);
  // The test environment writes screen actions as text in angle brackets, so a "<" betrays one
  // just as an escape, bell or carriage return would.
  EXPECT_EQ(env.out.find_first_of("<\x1B\a\r"), std::string::npos) << env.out;
  check_lines(lines_of(env.out));
  EXPECT_EQ(env.err, "");
}

}  // namespace
}  // namespace quirel

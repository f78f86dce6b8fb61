// The screen on a real terminal (a tmux pane of 80 by 25): the banner from
// row 4, the status line at row 13, the cursor left visible at row 15,
// column 1.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Screen {
  std::vector<std::string> rows;  // trailing blanks trimmed
  std::string cursor;             // "row,column" counted from 1, and whether it shows
  int status = -1;
};

// Runs quirel with `arguments` in a fresh tmux pane and reads the screen once
// it has ended.
Screen run_on_terminal(const Sandbox& box, const std::string& arguments) {
  // A server of its own for every pane: a new one never meets a dying one.
  static int panes = 0;
  const char* runner = std::getenv("QUIREL_RUNNER");
  const char* binary = std::getenv("QUIREL_BINARY");
  std::string program = (runner && *runner ? std::string(runner) + " " : std::string()) +
                        shell_quoted(binary && *binary ? binary : QUIREL_BINARY);
  std::string tmux = "tmux -L " + shell_quoted("quirel-" + std::to_string(getpid()) + "-" + std::to_string(++panes)) + " -f /dev/null";
  std::string inner = "cd " + shell_quoted(box.dir()) + " && " + program + " " + arguments + "; echo $? > rc; sleep 60";
  std::system((tmux + " new-session -d -x 80 -y 25 " + shell_quoted(inner)).c_str());
  Screen screen;
  for (int i = 0; i < 600 && !box.exists("rc"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!box.exists("rc")) {
    std::system((tmux + " kill-server").c_str());
    return screen;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  screen.status = std::atoi(box.read("rc").c_str());
  std::string text = shell_output(tmux + " capture-pane -p");
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    std::string row = text.substr(start, end - start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    screen.rows.push_back(row);
    start = end + 1;
  }
  screen.cursor = shell_output(tmux + " display -p '#{e|+:#{cursor_y},1},#{e|+:#{cursor_x},1} #{cursor_flag}'");
  std::system((tmux + " kill-server").c_str());
  return screen;
}

class E2ETerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    box.write("QUIREL.CFG", ConfigLines().text());
    box.write("a.txt", "Headline\r\nbody\r\n");
  }
  Sandbox box;
};

TEST_F(E2ETerminal, BannerStatusLineAndCursorStandWhereTheyShould) {
  Screen screen = run_on_terminal(box, "a.txt");
  ASSERT_EQ(screen.rows.size(), 25u);
  EXPECT_EQ(screen.status, 0);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(screen.rows[row - 1], "") << "row " << row;
  EXPECT_EQ(screen.rows[3], "QUIREL - Version 1.04");
  EXPECT_EQ(screen.rows[4], "A Vendrake Newspaper Generator");
  EXPECT_EQ(screen.rows[5], "Release Date June 1, 1991");
  EXPECT_EQ(screen.rows[9], "");
  EXPECT_EQ(screen.rows[12], "All Done");
  EXPECT_EQ(screen.cursor, "15,1 1\n");
}

TEST_F(E2ETerminal, ErrorMessageCoversTheStatusLine) {
  Screen screen = run_on_terminal(box, "a.txt b.txt");
  ASSERT_EQ(screen.rows.size(), 25u);
  EXPECT_EQ(screen.status, 1);
  EXPECT_EQ(screen.rows[3], "QUIREL - Version 1.04");
  EXPECT_EQ(screen.rows[12], "Too Many Command Line Parameters");
  EXPECT_EQ(screen.cursor, "15,1 1\n");
}

}  // namespace
}  // namespace quirel::e2e

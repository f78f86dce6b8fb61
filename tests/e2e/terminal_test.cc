// The screen on a real terminal (a tmux pane of 80 by 25): the banner from
// row 4, the status line at row 13, the cursor left visible at row 15,
// column 1.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/pane.h"

namespace quirel::e2e {
namespace {

class E2ETerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    box.write("QUIREL.CFG", ConfigLines().text());
    box.write("a.txt", "Headline\r\nbody\r\n");
  }
  Sandbox box;
};

TEST_F(E2ETerminal, BannerStatusLineAndCursorStandWhereTheyShould) {
  Pane screen = run_in_pane(box, shell_line(quirel_command({})) + " a.txt");
  ASSERT_EQ(screen.rows.size(), 25u);
  EXPECT_EQ(screen.status, 0);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(screen.rows[row - 1], "") << "row " << row;
  EXPECT_EQ(screen.rows[3], "QUIREL - Version 1.04");
  EXPECT_EQ(screen.rows[4], "A Vendrake Newspaper Generator");
  EXPECT_EQ(screen.rows[5], "Release Date June 1, 1991");
  EXPECT_EQ(screen.rows[9], "");
  EXPECT_EQ(screen.rows[12], "All Done");
  EXPECT_EQ(screen.cursor, "15,1 1");
}

TEST_F(E2ETerminal, ErrorMessageCoversTheStatusLineWithItsDetailBelow) {
  struct Case {
    const char* arguments;
    const char* message;
    std::string detail_start;  // row 14; the system's reason follows a file
    bool whole;                // the detail is all of row 14
  } cases[] = {
      {" a.txt b.txt", "Too Many Command Line Parameters", "give one article, or none to refresh; see quirel --help",
       true},
      {" nope.txt", "Unable to Read New Article", "nope.txt: ", false},
  };
  for (const Case& c : cases) {
    Pane screen = run_in_pane(box, shell_line(quirel_command({})) + c.arguments);
    ASSERT_EQ(screen.rows.size(), 25u);
    EXPECT_EQ(screen.status, 1) << c.arguments;
    EXPECT_EQ(screen.rows[3], "QUIREL - Version 1.04") << c.arguments;
    EXPECT_EQ(screen.rows[12], c.message) << c.arguments;
    if (c.whole)
      EXPECT_EQ(screen.rows[13], c.detail_start) << c.arguments;
    else
      EXPECT_TRUE(screen.rows[13].starts_with(c.detail_start) && screen.rows[13].size() > c.detail_start.size())
          << c.arguments << ": row 14 is '" << screen.rows[13] << "'";
    EXPECT_EQ(screen.rows[14], "") << c.arguments;
    EXPECT_EQ(screen.cursor, "15,1 1") << c.arguments;
  }
}

// A terminal that cannot place the cursor gets the plain lines of a log:
// TERM=dumb (an editor's shell buffer), no TERM at all, and a terminal whose
// terminfo entry has no cursor addressing.
TEST_F(E2ETerminal, ATerminalWithoutCursorAddressingGetsPlainLines) {
  if (windows_binary()) GTEST_SKIP() << "a Windows console has no TERM: its cursor is placed through the console";
  std::vector<std::pair<std::string, std::string>> cases = {{"TERM=dumb", "TERM=dumb"},
                                                            {"no TERM", "env -u TERM"}};
  if (std::system("command -v tic >/dev/null 2>&1") == 0) {
    // A printing terminal: it rings and returns its carriage, nothing more.
    box.write("printer.ti", "quirel-printer|a terminal that cannot place its cursor,\n\tbel=^G, cr=\\r, cols#80,\n");
    if (std::system(("tic -o " + shell_quoted(box.path("terminfo")) + " " + shell_quoted(box.path("printer.ti")) +
                     " >/dev/null 2>&1").c_str()) == 0)
      cases.emplace_back("an entry without cup", "env TERMINFO=" + shell_quoted(box.path("terminfo")) +
                                                     " TERM=quirel-printer");
  }
  for (const auto& [what, prefix] : cases) {
    box.write("a.txt", "Headline\r\nbody\r\n");
    Pane screen = run_in_pane(box, prefix + " " + shell_line(quirel_command({"a.txt"})));
    ASSERT_EQ(screen.rows.size(), 25u) << what;
    EXPECT_EQ(screen.status, 0) << what;
    EXPECT_EQ(screen.rows[0], "QUIREL - Version 1.04") << what << ": the banner is not where plain lines put it";
    EXPECT_EQ(screen.rows[7], "Processing Configuration Information") << what;
    bool done = false;
    for (const std::string& row : screen.rows) done = done || row == "All Done";
    EXPECT_TRUE(done) << what;
    for (const std::string& row : screen.styled_rows)
      EXPECT_EQ(row.find('\x1B'), std::string::npos) << what << ": " << row;
  }
  EXPECT_GE(cases.size(), 2u);
}

}  // namespace
}  // namespace quirel::e2e

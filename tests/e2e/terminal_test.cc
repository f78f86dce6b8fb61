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
  Pane screen = run_in_pane(box, quirel_command() + " a.txt");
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

TEST_F(E2ETerminal, ErrorMessageCoversTheStatusLine) {
  Pane screen = run_in_pane(box, quirel_command() + " a.txt b.txt");
  ASSERT_EQ(screen.rows.size(), 25u);
  EXPECT_EQ(screen.status, 1);
  EXPECT_EQ(screen.rows[3], "QUIREL - Version 1.04");
  EXPECT_EQ(screen.rows[12], "Too Many Command Line Parameters");
  EXPECT_EQ(screen.cursor, "15,1 1");
}

}  // namespace
}  // namespace quirel::e2e

// quirel --preview run by the built binary: on a real terminal (a tmux pane
// of 80 by 25) the box is drawn with its UTF-8 glyphs in its colours, and
// into a pipe the text is the same; the directory is left as it was.
#include <cstdio>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/pane.h"

namespace quirel::e2e {
namespace {

const std::string box_top = "      ╔" + repeat("═", 20) + "╗  Date: ";
const std::string box_middle = "══════╣ Club meeting moved ╠" + repeat("═", 50);
const std::string box_bottom = "      ╚" + repeat("═", 20) + "╝";

// The bundled example, posted once: the end mark is on.
class E2EPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    box.write("QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
    box.write("article.txt", read_source_file("examples/article.txt"));
    Result posted = run_quirel(box.dir(), {"article.txt"});
    ASSERT_EQ(posted.status, 0) << posted.err;
    plain = box.read("NEWS.BBS");
    colour = box.read("NEWS.CLR");
    names = box.names();
  }

  void expect_untouched() const {
    EXPECT_EQ(box.names(), names);
    EXPECT_EQ(box.read("NEWS.BBS"), plain);
    EXPECT_EQ(box.read("NEWS.CLR"), colour);
  }

  void expect_newspaper_rows(const std::vector<std::string>& rows, std::size_t first) const {
    ASSERT_GE(rows.size(), first + 12);
    EXPECT_EQ(rows[first], "-» QUIREL Version 1.04");
    EXPECT_TRUE(rows[first + 3].starts_with(box_top)) << rows[first + 3];
    EXPECT_EQ(rows[first + 4], box_middle);
    EXPECT_EQ(rows[first + 5], box_bottom);
    EXPECT_EQ(rows[first + 6], "The monthly meeting of the users' club moves from Tuesday to Friday,");
    EXPECT_EQ(rows[first + 11], "►");
  }

  Sandbox box;
  std::string plain, colour;
  std::vector<std::string> names;
};

TEST_F(E2EPreview, DrawsTheBoxInUtf8OnATerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  // wine's console, like a Windows console not set to code page 65001, lays
  // UTF-8 out byte by byte and wraps the box lines.
  if (windows_binary()) GTEST_SKIP() << "a Windows console lays out UTF-8 only under code page 65001";
  Pane plain_pane = run_in_pane(box, shell_line(quirel_command({})) + " --preview --plain");
  EXPECT_EQ(plain_pane.status, 0);
  expect_newspaper_rows(plain_pane.rows, 0);

  Pane colour_pane = run_in_pane(box, shell_line(quirel_command({})) + " --preview");
  EXPECT_EQ(colour_pane.status, 0);
  expect_newspaper_rows(colour_pane.rows, 0);
  // The box in its colours (background 4, foreground 3), the headline in its
  // own (1 and 7).
  ASSERT_GE(colour_pane.styled_rows.size(), 5u);
  const std::string& middle = colour_pane.styled_rows[4];
  EXPECT_NE(middle.find("\x1B[33m"), std::string::npos) << middle;
  EXPECT_NE(middle.find("\x1B[44m"), std::string::npos) << middle;
  EXPECT_NE(middle.find("\x1B[41m Club meeting moved"), std::string::npos) << middle;
  expect_untouched();
}

TEST_F(E2EPreview, ClearScreenLineClearsTheTerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  // wine's console, like a Windows console not set to code page 65001, lays
  // UTF-8 out byte by byte and wraps the box lines.
  if (windows_binary()) GTEST_SKIP() << "a Windows console lays out UTF-8 only under code page 65001";
  ConfigLines config;
  config.clear_screen = "Y";
  config.end_mark = "Y";
  box.write("QUIREL.CFG", config.text());
  std::remove(box.path("NEWS.BBS").c_str());
  std::remove(box.path("NEWS.CLR").c_str());
  ASSERT_EQ(run_quirel(box.dir(), {"article.txt"}).status, 0);
  for (const char* option : {" --preview", " --preview --plain"}) {
    Pane pane = run_in_pane(box, "printf 'old text\\n'; " + shell_line(quirel_command({})) + option);
    EXPECT_EQ(pane.status, 0) << option;
    ASSERT_GE(pane.rows.size(), 14u) << option;
    EXPECT_EQ(pane.rows[0], "") << option;  // the clear-screen line's own line end
    expect_newspaper_rows(pane.rows, 1);
    for (const std::string& row : pane.rows) EXPECT_EQ(row.find("old text"), std::string::npos) << option;
  }
}

// An article's own sequences are shown, never obeyed: the alternate screen
// stays off, and a cursor report request types nothing into the shell.
TEST_F(E2EPreview, SequencesOfAnArticleAreShownAsGlyphs) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  if (windows_binary()) GTEST_SKIP() << "a Windows console lays out UTF-8 only under code page 65001";
  box.write("hostile.txt", "Hostile\r\nbefore \x1B[?1049h after\r\nask \x1B[6n done\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"hostile.txt"}).status, 0);
  for (const char* option : {" --preview", " --preview --plain"}) {
    Pane pane = run_in_pane(box, shell_line(quirel_command({})) + option + "; read -t 1 typed; echo \"typed:$typed\"");
    EXPECT_FALSE(pane.alternate_screen) << option;
    ASSERT_GE(pane.rows.size(), 9u) << option;
    EXPECT_EQ(pane.rows[6], "before ←[?1049h after") << option;
    EXPECT_EQ(pane.rows[7], "ask ←[6n done") << option;
    bool typed_line = false;
    for (const std::string& row : pane.rows) typed_line = typed_line || row == "typed:";
    EXPECT_TRUE(typed_line) << option << ": the shell read an answer from the terminal";
  }
  // The colour sequences of the layout still pass.
  Pane colour = run_in_pane(box, shell_line(quirel_command({})) + " --preview");
  ASSERT_GE(colour.styled_rows.size(), 5u);
  EXPECT_NE(colour.styled_rows[4].find("\x1B[41m Hostile"), std::string::npos) << colour.styled_rows[4];
}

// The plain newspaper shows every byte as its glyph, an ESC too.
TEST_F(E2EPreview, PlainShowsAnEscAsItsGlyph) {
  box.write("red.txt", "Red\r\n\x1B[31mred text\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"red.txt"}).status, 0);
  Result shown = run_quirel(box.dir(), {"--preview", "--plain"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("\n←[31mred text\n"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find('\x1B'), std::string::npos);
}

TEST_F(E2EPreview, ClearScreenLineIsLeftOutWholeIntoAPipe) {
  ConfigLines config;
  config.clear_screen = "Y";
  config.end_mark = "Y";
  box.write("QUIREL.CFG", config.text());
  ASSERT_EQ(run_quirel(box.dir(), {"article.txt"}).status, 0);
  for (std::vector<std::string> arguments : {std::vector<std::string>{"--preview"}, {"--preview", "--plain"}}) {
    Result shown = run_quirel(box.dir(), arguments);
    EXPECT_EQ(shown.status, 0);
    EXPECT_TRUE(shown.out.starts_with("-» QUIREL Version 1.04\n\n\n")) << arguments.size() << ": " << shown.out;
  }
}

TEST_F(E2EPreview, IntoAPipeTheSameTextAndNothingTouched) {
  Result shown = run_quirel(box.dir(), {"--preview", "--plain"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.err, "");
  std::vector<std::string> rows = rows_of(shown.out);
  expect_newspaper_rows(rows, 0);
  EXPECT_EQ(rows.size(), 12u);

  Result coloured = run_quirel(box.dir(), {"--preview"});
  EXPECT_EQ(coloured.status, 0);
  EXPECT_NE(coloured.out.find("\x1B[44m\x1B[33m══════╣\x1B[41m\x1B[37m Club meeting moved \x1B[44m\x1B[33m╠═"),
            std::string::npos);
  EXPECT_TRUE(coloured.out.ends_with("\x1B[40m\x1B[37m►\x1B[0m\n"));
  EXPECT_EQ(coloured.out.find("QUIREL - Version"), std::string::npos);  // no banner
  expect_untouched();
}

TEST_F(E2EPreview, MissingNewspaperOrConfigurationGivesStatusOne) {
  std::remove(box.path("NEWS.CLR").c_str());
  Result no_colour = run_quirel(box.dir(), {"--preview"});
  EXPECT_EQ(no_colour.status, 1);
  EXPECT_EQ(no_colour.out, "");
  EXPECT_NE(no_colour.err.find("NEWS.CLR"), std::string::npos) << no_colour.err;

  std::remove(box.path("QUIREL.CFG").c_str());
  Result no_config = run_quirel(box.dir(), {"--preview", "--plain"});
  EXPECT_EQ(no_config.status, 1);
  EXPECT_EQ(no_config.out, "");
  EXPECT_NE(no_config.err.find("QUIREL.CFG"), std::string::npos) << no_config.err;
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_FALSE(box.exists("QUIREL.LCK"));
}

}  // namespace
}  // namespace quirel::e2e

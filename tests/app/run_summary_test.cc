// The line a logged run ends with: what the newspaper now holds.
#include "app/run_summary.h"

#include <gtest/gtest.h>

namespace quirel {
namespace {

// Covers how the parts of the line depend on the report, and what becomes of headline bytes that
// are not plain text. Each control byte turns into one question mark: ESC, BEL and DEL give three,
// while the "[2J" after the ESC stays as ordinary text.
TEST(RunSummary, SaysWhatTheNewspaperHolds) {
  struct Case {
    const char* name;
    // The number in the report counts kept articles only, and a new one adds one to it: true with
    // 3 gives "4 articles", true with 0 gives "1 article" in the singular.
    PageReport report;
    std::string line;
  } cases[] = {
      {"a first refresh", {false, "", 0, false, "", ""}, "Newspaper: 0 articles; none dropped"},
      {"one new article", {true, "Club meeting moved", 0, false, "", ""},
       "Newspaper: 1 article; new on top: \"Club meeting moved\"; none dropped"},
      {"a refresh that drops", {false, "", 2, true, "12-01-26", ""},
       "Newspaper: 2 articles; dropped: the article of 12-01-26 and every older one"},
      {"a new article over kept ones, one dropped", {true, "News", 3, true, "5-17-91", ""},
       "Newspaper: 4 articles; new on top: \"News\"; dropped: the article of 5-17-91 and every older one"},
      {"code page 437 glyphs in UTF-8", {true, "Caf\x82 \xAE\xAB\xAF", 0, false, "", ""},
       "Newspaper: 1 article; new on top: \"Café «½»\"; none dropped"},
      {"control bytes as ?", {true, "A\x1B[2J\a\x7F" "B", 0, false, "", ""},
       "Newspaper: 1 article; new on top: \"A?[2J??B\"; none dropped"},
      {"an article withdrawn", {false, "", 2, false, "", "withdrawn: article 2, \"Party\""},
       "Newspaper: 2 articles; none dropped; withdrawn: article 2, \"Party\""},
  };
  for (const Case& c : cases) EXPECT_EQ(summary_line(c.report), c.line) << "case: " << c.name;
}

}  // namespace
}  // namespace quirel

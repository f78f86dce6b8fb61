// A system clock behind the newspaper (a dead battery at 1-1-80, a board
// without a battery clock before its network time), set with faketime: a post
// is refused before it can stamp an article older than those below it, and a
// refresh keeps every article.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

class E2EClock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!faketime_available()) GTEST_SKIP() << "faketime is not installed";
    box.write("QUIREL.CFG", ConfigLines().text());
    for (const char* headline : {"Older news", "Latest news"}) {
      box.write("article.txt", std::string(headline) + "\r\nBody of " + headline + ".\r\n");
      ASSERT_EQ(run_quirel(box.dir(), {"article.txt"}).status, 0);
    }
    box.write("article.txt", "Posted late\r\nBody of the late one.\r\n");
    plain = box.read("NEWS.BBS");
    colour = box.read("NEWS.CLR");
    names = box.names();
  }

  void expect_untouched(const std::string& label) const {
    EXPECT_EQ(box.names(), names) << label;
    EXPECT_EQ(box.read("NEWS.BBS"), plain) << label;
    EXPECT_EQ(box.read("NEWS.CLR"), colour) << label;
  }

  Sandbox box;
  std::string plain, colour;
  std::vector<std::string> names;
};

TEST_F(E2EClock, PostMoreThanADayBehindTheNewestArticleIsRefused) {
  const LocalTime dead_battery{1980, 1, 1, 0, 5};
  const std::string today = stamp_of(days_ago(0));
  for (const LocalTime& clock : {dead_battery, days_ago(2)}) {
    const std::string label = "clock at " + stamp_of(clock);
    Result r = run_quirel_on(box.dir(), {"article.txt"}, clock);
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.err, "System Clock Is Behind the Newspaper: the clock says " + stamp_of(clock) +
                         ", the newest article is dated " + today + "\n")
        << label;
    expect_untouched(label);
  }
  // A day behind is within what a right clock gives (time zones, a clock
  // set back an hour).
  Result r = run_quirel_on(box.dir(), {"article.txt"}, days_ago(1));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(box.read("NEWS.BBS").find("Body of the late one.\r\n"), std::string::npos);
  EXPECT_NE(box.read("NEWS.BBS").find("Body of Older news.\r\n"), std::string::npos);
}

TEST_F(E2EClock, RefreshWithTheClockBehindKeepsEveryArticle) {
  Result r = run_quirel_on(box.dir(), {}, LocalTime{1980, 1, 1, 0, 5});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), colour);
}

}  // namespace
}  // namespace quirel::e2e

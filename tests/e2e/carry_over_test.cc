// Older articles carried over across runs of the binary: newest first,
// expiry by the days to keep, the end mark, and old newspapers of every
// shape. Article dates are set relative to today by rewriting the stamps an
// earlier run wrote.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

class E2ECarryOver : public ::testing::Test {
 protected:
  void SetUp() override { write_config(); }
  void TearDown() override {
    if (check_pair && box.is_file("NEWS.BBS") && box.is_file("NEWS.CLR"))
      expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
  }
  void write_config() { box.write("QUIREL.CFG", config.text()); }

  // Posts an article with this headline and one body line.
  Result post(const std::string& headline, const std::string& body = "Body line.") {
    box.write("article.txt", headline + "\r\n" + body + "\r\n");
    Result r = run_quirel(box.dir(), {"article.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  // The headlines of the plain newspaper, newest first.
  std::vector<std::string> headlines() { return headlines_in(box.read("NEWS.BBS")); }

  Sandbox box;
  ConfigLines config;
  bool check_pair = true;
};

TEST_F(E2ECarryOver, RunsInARowBuildTheNewspaperNewestFirst) {
  for (std::string h : {"First", "Second", "Third"}) post(h);
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Third", "Second", "First"}));
  Result r = run_quirel(box.dir(), {});  // a refresh keeps them all
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Third", "Second", "First"}));
  EXPECT_NE(r.out.find("Copying Remaining Articles to Newspaper\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Copying Remaining Articles to Newspaper\nCopying"), std::string::npos);
}

TEST_F(E2ECarryOver, ArticleKeepDaysOldStaysAndOneADayOlderGoesWithEverythingBelow) {
  config.keep_days = "3";
  config.end_mark = "Y";
  write_config();
  for (std::string h : {"Below", "Older", "Kept", "Newest"}) post(h);
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 1, days_ago(3));   // Kept
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 2, days_ago(4));   // Older
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 3, days_ago(1));   // newer, but below an expired one
  Result r = post("Latest");
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Latest", "Newest", "Kept"}));
  // A log ends with what the newspaper now holds.
  EXPECT_TRUE(r.out.ends_with("Deleting and Renaming Files\nNewspaper: 3 articles; new on top: \"Latest\"; dropped: "
                              "the article of " + stamp_of(days_ago(4)) + " and every older one\nAll Done\n"))
      << r.out;
  // The end mark stands right after the last kept line, in both files.
  EXPECT_TRUE(box.read("NEWS.BBS").ends_with("Body line.\r\n\r\n\r\n\x10"));
  EXPECT_TRUE(box.read("NEWS.CLR").ends_with("\r\n\r\n\x1B[40m\x1B[37m\x10"));
}

TEST_F(E2ECarryOver, ArticlesOfTheYearsBefore2000AndAfterExpireAlike) {
  config.keep_days = "30";
  write_config();
  post("From 1999");
  post("From last year");
  post("Today");
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 1, days_ago(365));
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 2, LocalTime{1999, 12, 31, 12, 0});
  post("Now");
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Now", "Today"}));
}

TEST_F(E2ECarryOver, EndMarkOnFirstRunIsCarriedOverAsALineOfItsOwn) {
  config.end_mark = "Y";
  write_config();
  post("One");
  EXPECT_TRUE(box.read("NEWS.BBS").ends_with("\r\n\x10"));
  post("Two");
  std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  EXPECT_TRUE(plain.ends_with("\r\n\r\n\x10\r\n")) << "copied to the end: no end mark of its own";
  EXPECT_TRUE(colour.ends_with("\r\n\x1B[40m\x1B[37m\x10\r\n"));
  EXPECT_EQ(plain.find('\x10'), plain.size() - 3);
}

TEST_F(E2ECarryOver, ClearScreenFlagSwitchedBetweenRunsLosesNothing) {
  for (std::string first : {"N", "Y"}) {
    Sandbox fresh;
    ConfigLines c;
    c.clear_screen = first;
    fresh.write("QUIREL.CFG", c.text());
    fresh.write("a.txt", "Old news\r\nold body\r\n");
    ASSERT_EQ(run_quirel(fresh.dir(), {"a.txt"}).status, 0);
    c.clear_screen = first == "N" ? "Y" : "N";
    fresh.write("QUIREL.CFG", c.text());
    fresh.write("a.txt", "New news\r\nnew body\r\n");
    ASSERT_EQ(run_quirel(fresh.dir(), {"a.txt"}).status, 0);
    std::vector<std::string> lines = split_lines(fresh.read("NEWS.BBS"));
    std::size_t start = first == "N" ? 1 : 0;  // the clear-screen line of the new run
    ASSERT_EQ(lines.size(), start + 15) << "first flag " << first;
    // title (3), new article box (3), body (1), spacing (2), then the old box top
    EXPECT_TRUE(looks_like_box_top(lines[start + 9])) << "first flag " << first << ": " << lines[start + 9];
    EXPECT_NE(lines[start + 10].find("Old news"), std::string::npos);
    EXPECT_EQ(lines[start + 12], "old body");
    expect_pair_in_step(fresh.read("NEWS.BBS"), fresh.read("NEWS.CLR"));
  }
}

TEST_F(E2ECarryOver, BodyLineHoldingADateIsTextNotAnArticleStart) {
  config.keep_days = "7";
  write_config();
  post("Meeting", "Meeting Date: 3-1-25 in the hall");
  post("Later");
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Later", "Meeting"}));
  EXPECT_NE(box.read("NEWS.BBS").find("Meeting Date: 3-1-25 in the hall\r\n"), std::string::npos);
}

TEST_F(E2ECarryOver, PastedBoxTopIsCarriedOverWithEveryArticleBelowIt) {
  config.keep_days = "7";
  write_config();
  post("Below");
  // A box top pasted from an issue of 2020 into an article's body.
  const std::string pasted = "      \xC9\xCD\xCD\xCD\xCD\xBB  Date: 1-1-20  Time: 3:45 PM";
  post("Pasted", pasted);
  post("Latest");
  ASSERT_EQ(run_quirel(box.dir(), {}).status, 0);
  EXPECT_EQ(headlines(), (std::vector<std::string>{"Latest", "Pasted", "Below"}));
  // Written with a no-break space first, and nothing else changed, in both.
  const std::string written = "\xFF" + pasted.substr(1) + "\r\n";
  std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  EXPECT_NE(plain.find("\r\n" + written + "\r\n\r\n      \xC9"), std::string::npos);
  EXPECT_NE(colour.find("\r\n\x1B[42m\x1B[35m" + written), std::string::npos);
  EXPECT_TRUE(plain.ends_with("\xB9 Below \xCC" + std::string(63, '\xCD') + "\r\n      \xC8" +
                              std::string(7, '\xCD') + "\xBC\r\nBody line.\r\n\r\n\r\n"));
}

TEST_F(E2ECarryOver, LongOldLineIsCarriedOverWhole) {
  post("First");
  std::string long_line(300, 'L');
  std::string long_colour = "\x1B[42m\x1B[35m" + long_line;
  for (auto [name, line] : {std::pair{"NEWS.BBS", long_line}, std::pair{"NEWS.CLR", long_colour}})
    box.write(name, box.read(name) + line + "\r\n");
  post("Second");
  EXPECT_NE(box.read("NEWS.BBS").find("\r\n" + long_line + "\r\n"), std::string::npos);
  EXPECT_NE(box.read("NEWS.CLR").find("\r\n" + long_colour + "\r\n"), std::string::npos);
}

TEST_F(E2ECarryOver, AColourNewspaperCutShortStopsThePostAndLosesNothing) {
  check_pair = false;  // the old pair is out of step by construction
  const std::vector<std::string> body(6, std::string(60, 'x'));
  std::string text;
  for (const std::string& line : body) text += line + "\r\n";
  for (std::string h : {"First", "Second", "Third"}) post(h, text);
  const std::string plain = box.read("NEWS.BBS");
  const std::string colour = box.read("NEWS.CLR");
  // Cut to half its size, as by a full disk or a copy that stopped.
  const std::string cut = colour.substr(0, colour.size() / 2);
  box.write("NEWS.CLR", cut);
  const std::vector<std::string> cut_lines = split_lines(cut);
  ASSERT_EQ(without_colour(cut_lines.back()).find_first_not_of('x'), std::string::npos)
      << "the cut is to fall in a body line";

  box.write("article.txt", "Fresh\r\nA body line.\r\n");
  Result r = run_quirel(box.dir(), {"article.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Old Newspaper Pair Out of Step: NEWS.CLR ends at line " + std::to_string(cut_lines.size()) +
                       "; NEWS.BBS goes on to line " + std::to_string(split_lines(plain).size()) + "\n");
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), cut);
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG", "article.txt"}));
  // A refresh refuses alike.
  EXPECT_EQ(run_quirel(box.dir(), {}).status, 1);
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
}

TEST_F(E2ECarryOver, UnequalOldNewspapersAreCarriedOnlyWhereNothingIsLost) {
  check_pair = false;  // the old pairs are out of step by construction
  const std::string title = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";
  // Empty lines and an end mark in one only: one line pair more, as ever,
  // or none where the shorter one's last line has no line end.
  box.write("NEWS.BBS", title + "one\r\ntwo\r\n\r\n\r\n\x10");
  box.write("NEWS.CLR", title + "one\r\ntwo\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {}).status, 0);
  EXPECT_EQ(box.read("NEWS.BBS"), title + "one\r\ntwo\r\n\r\n");
  EXPECT_EQ(box.read("NEWS.CLR"), title + "one\r\ntwo\r\n\r\n");
  box.write("NEWS.BBS", title + "one\r\ntwo\r\n\r\n\x10");
  box.write("NEWS.CLR", title + "one\r\ntwo");
  ASSERT_EQ(run_quirel(box.dir(), {}).status, 0);
  EXPECT_EQ(box.read("NEWS.BBS"), title + "one\r\ntwo\r\n");
  EXPECT_EQ(box.read("NEWS.CLR"), title + "one\r\ntwo\r\n");

  // Text in the longer one only is refused, whichever it is.
  for (bool plain_longer : {true, false}) {
    const std::string shorter = title + "one\r\n", longer = title + "one\r\ntwo\r\nthree\r\n";
    box.write("NEWS.BBS", plain_longer ? longer : shorter);
    box.write("NEWS.CLR", plain_longer ? shorter : longer);
    Result r = run_quirel(box.dir(), {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, plain_longer ? "Old Newspaper Pair Out of Step: NEWS.CLR ends at line 4; NEWS.BBS goes on to line 6\n"
                                  : "Old Newspaper Pair Out of Step: NEWS.BBS ends at line 4; NEWS.CLR goes on to line 6\n");
    EXPECT_EQ(box.read("NEWS.BBS"), plain_longer ? longer : shorter);
  }
}

TEST_F(E2ECarryOver, DamageBelowTheExpiredArticlesDoesNotStopARun) {
  check_pair = false;
  config.keep_days = "3";
  write_config();
  for (std::string h : {"Old", "Kept"}) post(h);
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 1, days_ago(10));  // Old
  // The colour one cut inside the expired article.
  const std::string colour = box.read("NEWS.CLR");
  box.write("NEWS.CLR", colour.substr(0, colour.rfind("Old") + 2));
  Result r = post("New");
  EXPECT_EQ(headlines(), (std::vector<std::string>{"New", "Kept"}));
  expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
}

TEST_F(E2ECarryOver, EmptyOldNewspapersCarryNothingOver) {
  config.end_mark = "Y";
  write_config();
  box.write("NEWS.BBS", "");
  box.write("NEWS.CLR", "");
  Result r = run_quirel(box.dir(), {});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("NEWS.BBS"), "-\xAF QUIREL Version 1.04\r\n\r\n\r\n");
  EXPECT_EQ(r.out.find("Copying"), std::string::npos);
}

}  // namespace
}  // namespace quirel::e2e

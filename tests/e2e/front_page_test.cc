// The front page a run writes, checked as bytes: the bundled example, the
// clear-screen flag, and a run without an article.
#include <regex>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

const std::string crlf = "\r\n";
// The title line is followed by two blank lines. The space after \xAF ends the hex escape, which
// would otherwise take in any hex digit that came next.
const std::string title = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";

// The box top's stamps, replaced by DATE and TIME once checked: the date is
// today's (or yesterday's, for a run across midnight) and the time has the
// twelve-hour form.
std::string mask_stamps(const std::string& bytes) {
  // Group 1 is the date and group 2 the whole time. The hour runs from 1 to 12 without a leading
  // zero, so "12:05 PM" matches and "13:05 PM" does not. A stamp of another form stays unmasked
  // and makes the byte comparison fail.
  static const std::regex stamps("Date: ([0-9]{1,2}-[0-9]{1,2}-[0-9]{2})  Time: ((1[0-2]|[1-9]):[0-5][0-9] [AP]M)");
  std::string out;
  auto begin = std::sregex_iterator(bytes.begin(), bytes.end(), stamps);
  std::size_t last = 0;
  // Copies the text between matches and puts the fixed words in place of each stamp; `last` is
  // where the previous match ended.
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    std::string date = (*it)[1];
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(date == stamp_of(days_ago(0)) || date == stamp_of(days_ago(1))) << date;
    out += bytes.substr(last, static_cast<std::size_t>(it->position()) - last) + "Date: DATE  Time: TIME";
    last = static_cast<std::size_t>(it->position() + it->length());
  }
  // Without a match `last` is still 0, and the text comes back unchanged.
  return out + bytes.substr(last);
}

// The expected bytes are built from the contents of the two bundled example files, so a change to
// either needs the same change here.
TEST(E2EFrontPage, BundledExampleGivesBothNewspapersByteForByte) {
  Sandbox box;
  box.write("QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
  box.write("article.txt", read_source_file("examples/article.txt"));
  Result r = run_quirel(box.dir(), {"article.txt"});
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string rule = "\xCD";
  const std::string body1 = "The monthly meeting of the users' club moves from Tuesday to Friday,";
  const std::string body2 = "same time, same place: the back room of the library.";
  const std::string body3 = "Bring your own disks for the swap table. Coffee is on the house.";
  const std::string date_part = "  Date: DATE  Time: TIME";
  // The box is as wide as the headline with a space on each side: 18 + 2 = 20 columns, hence the
  // rules of 20. The middle line is 6 + 1 + 20 + 1 + 50 = 78 columns wide.
  std::string plain = title + "      \xC9" + repeat(rule, 20) + "\xBB" + date_part + crlf + repeat(rule, 6) +
                      "\xB9 Club meeting moved \xCC" + repeat(rule, 50) + crlf + "      \xC8" + repeat(rule, 20) +
                      "\xBC" + crlf + body1 + crlf + body2 + crlf + body3 + crlf + crlf + crlf + "\x10";
  const std::string box_c = "\x1B[44m\x1B[33m", head_c = "\x1B[41m\x1B[37m", date_c = "\x1B[40m\x1B[36m",
                    body_c = "\x1B[42m\x1B[35m";
  // The same text with colour sequences added. The box colour returns at the start of the second
  // line because the date has changed it. Each body line starts with the body colour, and so does
  // the first of the two line ends after the body, but not the second.
  std::string colour = title + box_c + "      \xC9" + repeat(rule, 20) + "\xBB" + date_c + date_part + crlf + box_c +
                       repeat(rule, 6) + "\xB9" + head_c + " Club meeting moved " + box_c + "\xCC" +
                       repeat(rule, 50) + crlf + box_c + "      \xC8" + repeat(rule, 20) + "\xBC" + crlf + body_c +
                       body1 + crlf + body_c + body2 + crlf + body_c + body3 + crlf + body_c + crlf + crlf +
                       "\x1B[40m\x1B[37m\x10";
  EXPECT_EQ(mask_stamps(box.read("NEWS.BBS")), plain);
  EXPECT_EQ(mask_stamps(box.read("NEWS.CLR")), colour);
  expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
  EXPECT_NE(r.out.find("Creating Headline for News Article\nAdding New Article to Existing Newspaper\n"),
            std::string::npos);
}

TEST(E2EFrontPage, ClearScreenFlagPutsItsLineFirstInEachNewspaper) {
  // The flag counts in either case but only as a single letter: "Yes" gives the same start as "N".
  struct Case {
    std::string flag;
    std::string plain_start, colour_start;
  } cases[] = {
      {"Y", "\x0C\r\n" + title, "\x1B[2J\r\n" + title},
      {"y", "\x0C\r\n" + title, "\x1B[2J\r\n" + title},
      {"N", title, title},
      {"Yes", title, title},
  };
  for (const Case& c : cases) {
    Sandbox box;
    ConfigLines config;
    config.clear_screen = c.flag;
    box.write("QUIREL.CFG", config.text());
    box.write("a.txt", "Hello\r\nWorld\r\n");
    Result r = run_quirel(box.dir(), {"a.txt"});
    ASSERT_EQ(r.status, 0) << "flag: " << c.flag << " " << r.err;
    // The box corner after the title makes sure that nothing else stands between the two.
    EXPECT_TRUE(box.read("NEWS.BBS").starts_with(c.plain_start + "      \xC9")) << "flag: " << c.flag;
    EXPECT_TRUE(box.read("NEWS.CLR").starts_with(c.colour_start + "\x1B[44m")) << "flag: " << c.flag;
    expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
  }
}

TEST(E2EFrontPage, RunWithoutArticleWritesNoBoxAndNoArticleMessages) {
  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  Result r = run_quirel(box.dir(), {});
  ASSERT_EQ(r.status, 0) << r.err;
  // Comparing the whole file also rules out an end mark or a stray blank line after the title.
  EXPECT_EQ(box.read("NEWS.BBS"), title);
  EXPECT_EQ(r.out.find("Creating Headline"), std::string::npos);
  EXPECT_EQ(r.out.find("Adding New Article"), std::string::npos);
}

}  // namespace
}  // namespace quirel::e2e

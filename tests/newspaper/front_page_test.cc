// The front page as bytes: the title block, the headline box with its date
// and time, and the article body, plain and in colour.
#include "newspaper/front_page.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "newspaper/pair_fixture.h"
#include "text/visible_bytes.h"

namespace quirel {
namespace {

using namespace std::string_literals;
using testing::cp437;
using testing::same_bytes;
using testing::visible;

// The colours of the sample newspapers: box 4/3, headline 1/7, date line
// 0/6, body 2/5.
NewsConfig sample_config(bool clear_screen = false) {
  // Each colour is a pair of digits, background first: {4, 3} appears in the colour file as
  // ESC[44m followed by ESC[33m. expected_page spells out the same four pairs as escape sequences,
  // so a change to a colour here has to be made there as well.
  NewsConfig config;
  config.plain_path = "NEWS.BBS";
  config.colour_path = "NEWS.CLR";
  config.clear_screen_flag = clear_screen;
  config.box = {4, 3};
  config.headline = {1, 7};
  config.date_line = {0, 6};
  config.body = {2, 5};
  config.keep_days = 14;
  return config;
}

// Ends every line with CR LF, the last one included, so an empty string in the list stands for two
// bytes in the file and an empty list for an empty file.
std::string file_of(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The two newspapers after a run on 1 June 1991 at 3:45 PM, built line by
// line from the sample pair: the sample's own lines, then the body lines and
// the two spacing lines.
const std::vector<std::string> sample_plain = {
    "-» QUIREL Version 1.04",
    "",
    "",
    "      ╔════════════════════╗  Date: 6-1-91  Time: 3:45 PM",
    "══════╣ Club meeting moved ╠══════════════════════════════════════════════════",
    "      ╚════════════════════╝",
};
// ESC is spelled as three letters here, and the box characters are several bytes each in the
// source. Both become single bytes only through cp437, so these lines must be converted before
// they are compared or measured.
const std::vector<std::string> sample_colour = {
    "-» QUIREL Version 1.04",
    "",
    "",
    "ESC[44mESC[33m      ╔════════════════════╗ESC[40mESC[36m  Date: 6-1-91  Time: 3:45 PM",
    "ESC[44mESC[33m══════╣ESC[41mESC[37m Club meeting moved ESC[44mESC[33m╠══════════════════════════════════════════════════",
    "ESC[44mESC[33m      ╚════════════════════╝",
};
// Has to stay non-empty and within 79 characters: an empty line would be dropped from the body and
// a longer one split, and the sample would then no longer hold one line for it.
const std::string sample_body = "(text of a body line; one such line per body line)";

// The newspapers this test expects for a headline and body lines, put
// together from the layout's pieces with the sample colours.
struct Page {
  std::string plain, colour;
};

// Takes the headline and body as they should come out, not as they stand in the article: cutting
// to 35, splitting at 79 and dropping empty lines are the caller's work. No headline means no
// article, and body is then ignored; an empty headline still gets a box.
Page expected_page(bool clear_screen, const std::optional<std::string>& headline,
                   const std::vector<std::string>& body = {}) {
  const std::string box = "\x1B[44m\x1B[33m", head = "\x1B[41m\x1B[37m", date = "\x1B[40m\x1B[36m",
                    text = "\x1B[42m\x1B[35m";
  auto rules = [](std::size_t n) { return std::string(n, '\xCD'); };
  std::vector<std::string> plain, colour;
  // The clear-screen code is a line of its own ahead of the title, a form feed in the plain file
  // and ESC[2J in the colour one, so CR LF follows it too.
  if (clear_screen) {
    plain.push_back("\x0C");
    colour.push_back("\x1B[2J");
  }
  for (auto* lines : {&plain, &colour}) {
    lines->push_back("-\xAF QUIREL Version 1.04");
    lines->push_back("");
    lines->push_back("");
  }
  if (headline) {
    // The length must not exceed 68, or the unsigned 68 - length below wraps round to a huge
    // count. Headlines are at most 35, which leaves at least 33 rule bytes on the right.
    const std::size_t length = headline->size();
    // The two extra rule bytes cover the blank on either side of the headline. For the 18 letters
    // of "Club meeting moved" that is 20 rules, and 28 bytes with the indent and corners.
    const std::string top = "      \xC9" + rules(length + 2) + "\xBB";
    const std::string stamps = "  Date: 6-1-91  Time: 3:45 PM";
    const std::string bottom = "      \xC8" + rules(length + 2) + "\xBC";
    plain.push_back(top + stamps);
    // The row is 78 bytes wide whatever the headline: 6 + 1 + 1 + L + 1 + 1 + (68 - L). With L =
    // 18 the right-hand rule is 50 long.
    plain.push_back(rules(6) + "\xB9 " + *headline + " \xCC" + rules(68 - length));
    plain.push_back(bottom);
    colour.push_back(box + top + date + stamps);
    // The blanks around the headline take the headline's colour, and the box colour is set again
    // before the right-hand border. The three colour changes add 30 bytes to the 78 of the plain
    // row.
    colour.push_back(box + rules(6) + "\xB9" + head + " " + *headline + " " + box + "\xCC" + rules(68 - length));
    colour.push_back(box + bottom);
    for (const std::string& line : body) {
      plain.push_back(line);
      colour.push_back(text + line);
    }
    plain.push_back("");
    plain.push_back("");
    // The first spacing line carries the body colour even when there are no body lines, while the
    // second is bare. The two files therefore differ here although both lines look empty.
    colour.push_back(text);
    colour.push_back("");
  }
  return {file_of(plain), file_of(colour)};
}

struct Written {
  bool ok;
  Page page;
  std::vector<Step> steps;
};

// Each call works on a new fixture, so nothing carries over between cases. A missing article and
// an empty one are different inputs: nullopt sets up no article at all, while an empty string
// still leads to a headline box.
Written write_page(const std::optional<std::string>& article, const NewsConfig& config = sample_config()) {
  testing::PairFixture pair;
  if (article) pair.article(*article);
  bool ok = write_front_page(pair.streams(), config, pair.clock(), pair.progress()).ok();
  return {ok, {pair.plain(), pair.colour()}, pair.steps};
}

// Ties three things together: the sample typed by hand, the writer's output and expected_page.
// Since the table tests rely on expected_page alone, the last two checks are what anchor them to
// the sample.
TEST(FrontPage, MatchesTheSamplePairByteForByte) {
  std::vector<std::string> plain, colour;
  for (const std::string& line : sample_plain) plain.push_back(cp437(line));
  for (const std::string& line : sample_colour) colour.push_back(cp437(line));
  // Byte counts after conversion, checked first so that a slip in the sample or in cp437 stops the
  // test before any page is compared. The 57 is the 28 of the box top plus 29 for the date and
  // time.
  const std::size_t plain_lengths[] = {22, 0, 0, 57, 78, 28};
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i].size(), plain_lengths[i]) << "plain line " << i;
  // Each colour is two sequences of five bytes: the top row has two colours, 57 + 20, the middle
  // row three, 78 + 30, and the bottom row one, 28 + 10.
  ASSERT_EQ(colour[3].size(), 77u);
  ASSERT_EQ(colour[4].size(), 108u);
  ASSERT_EQ(colour[5].size(), 38u);
  plain.insert(plain.end(), {sample_body, "", ""});
  colour.insert(colour.end(), {"\x1B[42m\x1B[35m" + sample_body, "\x1B[42m\x1B[35m", ""});

  Written got = write_page("Club meeting moved\r\n" + sample_body + "\r\n");
  ASSERT_TRUE(got.ok);
  EXPECT_TRUE(same_bytes(got.page.plain, file_of(plain)));
  EXPECT_TRUE(same_bytes(got.page.colour, file_of(colour)));
  // The expectations of the tables below are built the same way.
  Page built = expected_page(false, "Club meeting moved", {sample_body});
  EXPECT_TRUE(same_bytes(built.plain, file_of(plain)));
  EXPECT_TRUE(same_bytes(built.colour, file_of(colour)));
}

// The headline and body are the expected results, after cutting, splitting and dropping; only
// article is input.
struct ArticleCase {
  const char* name;
  std::string article;
  std::string headline;
  std::vector<std::string> body;
};

// Uses EXPECT rather than ASSERT so that one failing case does not hide those after it; the case
// name tells them apart.
void check_articles(const std::vector<ArticleCase>& cases) {
  for (const ArticleCase& c : cases) {
    Written got = write_page(c.article);
    Page want = expected_page(false, c.headline, c.body);
    EXPECT_TRUE(got.ok) << "case: " << c.name;
    EXPECT_TRUE(same_bytes(got.page.plain, want.plain))
        << "case: " << c.name << " (plain)\n  article: " << visible(c.article, 120);
    EXPECT_TRUE(same_bytes(got.page.colour, want.colour))
        << "case: " << c.name << " (colour)\n  article: " << visible(c.article, 120);
  }
}

// The running alphabet makes a cut in the wrong place visible, which a repeated letter would not.
// Position 79 is 79 % 26 = 1, so letters(80).substr(79) is "b". Start with 'a' or 'A', or the run
// leaves the alphabet.
std::string letters(std::size_t n, char first = 'a') {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(first + i % 26));
  return text;
}

// Two limits meet here: a line is taken in pieces of up to 79 characters, and the headline keeps
// 35 of the first piece. Of 100 letters, 0 to 34 are the headline, 35 to 78 are lost, and the 21
// from 79 on open the body.
TEST(FrontPage, HeadlineBox) {
  const std::string long_line = letters(100, 'A');
  // Articles holding a zero byte need the s suffix, since a plain literal turned into a string
  // would end at that byte and the case would test nothing.
  check_articles({
      {"empty article", "", "", {}},
      {"one line", "Club meeting moved\r\n", "Club meeting moved", {}},
      {"one line without line end", "Club meeting moved", "Club meeting moved", {}},
      {"LF alone", "Club meeting moved\nbody\n", "Club meeting moved", {"body"}},
      {"first line empty: L = 0, the second line is the body", "\r\nsecond line\r\n", "", {"second line"}},
      {"L = 35", letters(35) + "\r\nbody\r\n", letters(35), {"body"}},
      {"a first line of 36 keeps 35", letters(36) + "\r\n", letters(35), {}},
      {"a first line of 40: the rest is gone", letters(40) + "\r\nbody\r\n", letters(35), {"body"}},
      {"a first line of 79: the line end alone is dropped", letters(79) + "\r\nbody\r\n", letters(35), {"body"}},
      {"a first line of 100: from the 80th on it is the body", long_line + "\r\nbody\r\n", letters(35, 'A'),
       {long_line.substr(79), "body"}},
      {"blanks at either end stay", "  Padded headline  \r\n", "  Padded headline  ", {}},
      {"a headline of blanks", "   \r\n", "   ", {}},
      {"Date: inside a headline", "Meeting Date: 3-1-25\r\n", "Meeting Date: 3-1-25", {}},
      {"a zero byte ends the headline", "Club\0 junk\r\nbody\r\n"s, "Club", {"body"}},
      {"ESC and box bytes in a headline", "\x1B[5m\xC9\xCD News \xBB%d\r\n", "\x1B[5m\xC9\xCD News \xBB%d", {}},
      {"Ctrl-Z in the headline ends the article", "Head\x1Aline\r\nbody\r\n", "Head", {}},
  });
}

// A zero byte drops only the rest of its own line, whereas Ctrl-Z drops the rest of the article. A
// line of exactly 79 or 158 must not leave an empty piece behind, which the line "next" after it
// helps to show.
TEST(FrontPage, Body) {
  // The literals after \x1A are split because a hex escape takes in every hex digit that follows,
  // such as the "af" of "after".
  check_articles({
      {"empty lines are dropped", "H\r\n\r\npara one\r\n\r\n\r\npara two\r\n\r\n", "H", {"para one", "para two"}},
      {"lines of blanks are kept", "H\r\n   \r\n", "H", {"   "}},
      {"a line of exactly 79", "H\r\n" + letters(79) + "\r\nnext\r\n", "H", {letters(79), "next"}},
      {"a line of 80 gives 79 and 1", "H\r\n" + letters(80) + "\r\n", "H", {letters(79), letters(80).substr(79)}},
      {"a line of 158 gives two of 79", "H\r\n" + letters(158) + "\r\nnext\r\n", "H",
       {letters(158).substr(0, 79), letters(158).substr(79), "next"}},
      {"a zero byte ends the line's text", "H\r\nab\0cd\r\nnext\r\n"s, "H", {"ab", "next"}},
      {"a line that begins with a zero byte is dropped", "H\r\n\0gone\r\nnext\r\n"s, "H", {"next"}},
      {"Ctrl-Z ends the article", "H\r\nbefore\r\n\x1A" "after\r\n", "H", {"before"}},
      {"Ctrl-Z inside a line", "H\r\nbe\x1A" "fore\r\n", "H", {"be"}},
      {"ESC and box bytes pass through", "H\r\n\x1B[31mred\xC9\xCD\xBB\xB9\xCC\x10%s\r\n", "H",
       {"\x1B[31mred\xC9\xCD\xBB\xB9\xCC\x10%s"}},
      {"a lone CR stays", "H\r\nhalf\rline\r\n", "H", {"half\rline"}},
      {"a last line without line end", "H\r\nlast", "H", {"last"}},
      {"a body line holding Date: is written unchanged", "H\r\nMeeting Date: 3-1-25\r\n", "H",
       {"Meeting Date: 3-1-25"}},
  });
}

// The shape is six blanks, a top left corner, at least one rule byte, a top right corner and the
// Date: marker. Whether the date can be read does not matter, and pieces of a split line are
// tested as well as whole lines.
TEST(FrontPage, BodyLineShapedLikeABoxTopGetsANoBreakSpaceFirst) {
  const std::string pasted = "      \xC9\xCD\xCD\xCD\xBB  Date: 1-1-20  Time: 3:45 PM";
  // The byte 0xFF replaces the first blank instead of being put before it, so the line keeps its
  // length and columns.
  const std::string marked = "\xFF" + pasted.substr(1);
  check_articles({
      {"a pasted box top", "H\r\n" + pasted + "\r\nbelow\r\n", "H", {marked, "below"}},
      {"with a date that cannot be read", "H\r\n      \xC9\xCD\xBB  Date: soon\r\n", "H",
       {"\xFF     \xC9\xCD\xBB  Date: soon"}},
      {"the rest of a long line", "H\r\n" + letters(79) + pasted + "\r\n", "H", {letters(79), marked}},
      {"five blanks are not the shape", "H\r\n" + pasted.substr(1) + "\r\n", "H", {pasted.substr(1)}},
      {"no rule between the corners", "H\r\n      \xC9\xBB  Date: 1-1-20\r\n", "H",
       {"      \xC9\xBB  Date: 1-1-20"}},
      {"no Date: marker", "H\r\n      \xC9\xCD\xBB  Dated 1-1-20\r\n", "H", {"      \xC9\xCD\xBB  Dated 1-1-20"}},
  });
}

TEST(FrontPage, ClearScreenLineOnlyWhenTheFlagIsOn) {
  for (bool clear : {false, true}) {
    for (bool with_article : {false, true}) {
      std::optional<std::string> article;
      if (with_article) article = "Club meeting moved\r\nbody\r\n";
      Written got = write_page(article, sample_config(clear));
      // The {} here becomes an empty optional, not an empty headline, so the page ends after the
      // title block.
      Page want = with_article ? expected_page(clear, "Club meeting moved", {"body"}) : expected_page(clear, {});
      EXPECT_TRUE(got.ok);
      EXPECT_TRUE(same_bytes(got.page.plain, want.plain)) << "clear " << clear << ", article " << with_article;
      EXPECT_TRUE(same_bytes(got.page.colour, want.colour)) << "clear " << clear << ", article " << with_article;
    }
  }
}

// A missing article counts as success. The bytes are written out in full, so this check does not
// lean on expected_page.
TEST(FrontPage, WithoutAnArticleOnlyTheTitleBlockAndNoStep) {
  Written got = write_page(std::nullopt);
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.page.plain, "-\xAF QUIREL Version 1.04\r\n\r\n\r\n");
  EXPECT_EQ(got.page.colour, "-\xAF QUIREL Version 1.04\r\n\r\n\r\n");
  EXPECT_TRUE(got.steps.empty());
}

// Each step is reported once for the run, not once per file.
TEST(FrontPage, ReportsBothStepsWithAnArticle) {
  Written got = write_page("Club meeting moved\r\nbody\r\n");
  EXPECT_EQ(got.steps, (std::vector<Step>{Step::creating_headline, Step::adding_article}));
}

TEST(FrontPage, StampsComeFromTheClockForEachFile) {
  testing::PairFixture pair;
  // Five past midnight covers the edges of the format: hour 0 is shown as 12 AM, the minute is
  // padded to 05 and the year is cut to two digits.
  pair.now = {2026, 12, 22, 0, 5};
  pair.article("Late news\r\n");
  ASSERT_TRUE(write_front_page(pair.streams(), sample_config(), pair.clock(), pair.progress()).ok());
  EXPECT_NE(pair.plain().find("\xBB  Date: 12-22-26  Time: 12:05 AM\r\n"), std::string::npos);
  EXPECT_NE(pair.colour().find("\xBB\x1B[40m\x1B[36m  Date: 12-22-26  Time: 12:05 AM\r\n"), std::string::npos);
}

// The clock is read for each file's box top on its own: a run that crosses
// a minute gives the two files the stamps of their own moments.
TEST(FrontPage, EachFileTakesItsOwnStamp) {
  testing::PairFixture pair;
  pair.article("Late news\r\n");
  int readings = 0;
  // Successive readings give minutes 58 and 59, so the stamps show which file was served first:
  // the colour file has 11:58 and the plain one 11:59. A third reading would give minute 60, hence
  // the check on the count.
  const Clock ticking = [&readings] { return LocalTime{2026, 12, 22, 23, 58 + readings++}; };
  ASSERT_TRUE(write_front_page(pair.streams(), sample_config(), ticking, pair.progress()).ok());
  EXPECT_EQ(readings, 2);
  EXPECT_NE(pair.colour().find("  Date: 12-22-26  Time: 11:58 PM\r\n"), std::string::npos);
  EXPECT_NE(pair.plain().find("  Date: 12-22-26  Time: 11:59 PM\r\n"), std::string::npos);
}

TEST(FrontPage, AReadErrorOnTheArticleIsReported) {
  struct Case {
    const char* name;
    int good_reads;  // reads of the article that succeed
    // A step is announced before the read it covers, so it is in the list even when that read
    // fails.
    std::vector<Step> steps;
  };
  // Reads of 10 bytes: the headline comes with the first, a body line with
  // the second.
  const Case cases[] = {
      {"the first read fails", 0, {Step::creating_headline}},
      {"the body's first read fails", 1, {Step::creating_headline, Step::adding_article}},
      {"a later body read fails", 2, {Step::creating_headline, Step::adding_article}},
  };
  for (const Case& c : cases) {
    testing::PairFixture pair;
    // The headline and each body line are exactly 10 bytes with their CR LF, so every read ends on
    // a line boundary and good_reads picks the line at which the fault strikes.
    pair.article("Headline\r\nbody one\r\nbody two\r\n", {10, c.good_reads});
    Status status = write_front_page(pair.streams(), sample_config(), pair.clock(), pair.progress());
    EXPECT_FALSE(status.ok()) << "case: " << c.name;
    EXPECT_EQ(status.reason, "Input/output error") << "case: " << c.name;
    EXPECT_TRUE(pair.article_reader->failed()) << "case: " << c.name;
    EXPECT_EQ(pair.steps, c.steps) << "case: " << c.name;
  }
  // The same article read short without a fault, for comparison.
  for (std::size_t most : {1, 10}) {
    // Reads of one byte part every CR from its LF, so the page must not depend on how the article
    // is divided into reads.
    testing::PairFixture pair;
    pair.article("Headline\r\nbody one\r\nbody two\r\n", {most});
    EXPECT_TRUE(write_front_page(pair.streams(), sample_config(), pair.clock(), pair.progress()).ok());
    EXPECT_TRUE(same_bytes(pair.plain(), expected_page(false, "Headline", {"body one", "body two"}).plain))
        << "reads of " << most;
  }
}

}  // namespace
}  // namespace quirel

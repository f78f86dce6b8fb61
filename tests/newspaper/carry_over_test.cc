// Carrying the older articles over from old newspapers held in memory, with
// expiry and the end mark, on 1 June 1991 at 3:45 PM.
#include "newspaper/carry_over.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "newspaper/layout.h"
#include "newspaper/pair_fixture.h"
#include "text/visible_bytes.h"

namespace quirel {
namespace {

using testing::same_bytes;

// Escape sequences for background and foreground, put before each box line of the colour
// newspaper. The carry-over without a recolour must return these bytes as they stand, whatever
// colours the config holds.
const std::string box_colour = "\x1B[44m\x1B[33m";
// Stands before each body line, and alone on the spacing line after the body. That spacing line is
// therefore empty in the plain newspaper but not in the colour one.
const std::string body_colour = "\x1B[42m\x1B[35m";
const std::string mark_plain = "\x10";
// The same mark byte as in the plain newspaper, with its own colour sequences in front.
const std::string mark_colour = "\x1B[40m\x1B[37m\x10";

// A newspaper pair as earlier runs wrote it, line pair by line pair.
struct Newspaper {
  // Index i of both vectors is the same line of the two newspapers. The methods below keep them
  // equally long; tests that want a pair out of step erase or resize one vector directly.
  std::vector<std::string> plain, colour;
  // Held apart from the lines because the mark is written last and without a line end.
  bool end_mark = false;

  // Pushes to both sides at once, which keeps the pair in step, and returns the object so that
  // calls can be chained.
  Newspaper& line(const std::string& plain_line, const std::string& colour_line) {
    plain.push_back(plain_line);
    colour.push_back(colour_line);
    return *this;
  }
  // The title block is three lines, or four with the clear-screen line in front, so the first
  // article starts at index 3 or 4. Tests that count lines rely on this.
  Newspaper& title(bool clear_screen) {
    if (clear_screen) line("\x0C", "\x1B[2J");
    return line("-\xAF QUIREL Version 1.04", "-\xAF QUIREL Version 1.04").line("", "").line("", "");
  }
  // An article whose box top carries `date`.
  Newspaper& article(const std::string& date, const std::string& headline,
                     const std::vector<std::string>& body = {"A body line."}) {
    // Two rules more than the headline has characters, for the blank on each side of it: "One"
    // gets 5.
    const std::string rules(headline.size() + 2, '\xCD');
    const std::string top = "      \xC9" + rules + "\xBB";
    const std::string stamps = "  Date: " + date + "  Time: 3:45 PM";
    // The colour line switches colours between the box and the stamps, so a box top can be
    // recognised in it only with the sequences taken into account.
    line(top + stamps, box_colour + top + "\x1B[40m\x1B[36m" + stamps);
    // The right-hand rule shrinks as the headline grows, which keeps the line at 78 characters: 8
    // before the headline, 2 after it, and 68 shared by headline and rule. The headline must not
    // exceed 68 characters, since the subtraction is unsigned.
    const std::string middle = "\xCD\xCD\xCD\xCD\xCD\xCD\xB9 " + headline + " \xCC" + std::string(68 - headline.size(), '\xCD');
    line(middle, box_colour + middle);
    line("      \xC8" + rules + "\xBC", box_colour + "      \xC8" + rules + "\xBC");
    for (const std::string& b : body) line(b, body_colour + b);
    // Two closing lines end each article, so it takes five lines plus its body. With two body
    // lines an article starting at index 3 runs to index 9.
    return line("", body_colour).line("", "");
  }
  Newspaper& with_end_mark() {
    end_mark = true;
    return *this;
  }
  // Every line gets CR LF, the last one too, and the mark follows bare. It is static so that tests
  // can also turn a part of a newspaper, or expected lines alone, into bytes.
  static std::string bytes(const std::vector<std::string>& lines, bool end_mark, const std::string& mark) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return end_mark ? out + mark : out;
  }
  std::string plain_bytes() const { return bytes(plain, end_mark, mark_plain); }
  std::string colour_bytes() const { return bytes(colour, end_mark, mark_colour); }
};

// The two paths matter to the tests because the refusal details name the files by them. Fields not
// set here keep the defaults of NewsConfig, colours included.
NewsConfig config_with(std::int16_t keep_days, bool end_mark, bool clear_screen = false) {
  NewsConfig config;
  config.plain_path = "NEWS.BBS";
  config.colour_path = "NEWS.CLR";
  config.keep_days = keep_days;
  config.end_mark_flag = end_mark;
  config.clear_screen_flag = clear_screen;
  return config;
}

// What one carry-over left behind, held by value so that it outlives the fixture it was taken
// from.
struct Carried {
  bool ok;
  std::string plain, colour;
  std::vector<Step> steps;
  std::string out_of_step;  // the detail of a refused pair
};

// Runs one carry-over on a fresh fixture. Because a place for the refusal detail is passed, a
// refused pair still gives ok == true; callers must look at out_of_step to tell a refused pair
// from a carried one.
Carried carry(const std::string& old_plain, const std::string& old_colour, const NewsConfig& config,
              const LocalTime& today = {1991, 6, 1, 15, 45}) {
  testing::PairFixture pair;
  pair.now = today;
  pair.old_pair(old_plain, old_colour);
  std::string out_of_step;
  // The optional arguments after the progress are, in order, the report, the clock-behind date,
  // the refusal detail and the edit. The first two are null here.
  bool ok =
      carry_over_articles(pair.streams(), config, pair.clock(), pair.progress(), nullptr, nullptr, &out_of_step).ok();
  return {ok, pair.plain(), pair.colour(), pair.steps, out_of_step};
}

Carried carry(const Newspaper& old, const NewsConfig& config) {
  return carry(old.plain_bytes(), old.colour_bytes(), config);
}

// Lines carried over, in both files, and what follows them.
struct Expected {
  std::string plain, colour;
};

// Builds the expected bytes of both files. The two marks differ in form: an old one carried over
// gets a CR LF like any line, while a new one closes the file bare. A carried mark gives
// "\x10\r\n" at the end, a new one just "\x10".
Expected kept(const Newspaper& articles, bool new_end_mark) {
  // The mark is left out here, since bytes() would write it without the line end a carried mark
  // needs.
  std::string plain = Newspaper::bytes(articles.plain, false, "");
  std::string colour = Newspaper::bytes(articles.colour, false, "");
  if (articles.end_mark) {  // an old end mark becomes a line of its own
    plain += mark_plain + "\r\n";
    colour += mark_colour + "\r\n";
  }
  if (new_end_mark) {
    plain += mark_plain;
    colour += mark_colour;
  }
  return {plain, colour};
}

// In carried, with_end_mark() stands for the old mark kept as a line; a mark written by this run
// is asked for through new_end_mark instead.
struct Case {
  const char* name;
  Newspaper old;
  NewsConfig config;
  Newspaper carried;  // the lines expected below the front page
  bool new_end_mark;
};

// Compares the plain and the colour newspaper separately, so a fault in one is not hidden by the
// other, and goes on to the next case after a failure.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Carried got = carry(c.old, c.config);
    Expected want = kept(c.carried, c.new_end_mark);
    EXPECT_TRUE(got.ok) << "case: " << c.name;
    EXPECT_TRUE(same_bytes(got.plain, want.plain)) << "case: " << c.name << " (plain)";
    EXPECT_TRUE(same_bytes(got.colour, want.colour)) << "case: " << c.name << " (colour)";
  }
}

// Today is 1 June 1991; keep_days is 14 unless a case says otherwise.
Newspaper articles_of_ages_0_and_1() { return Newspaper().article("6-1-91", "Today").article("5-31-91", "Yesterday"); }

// How many title lines are skipped follows from the old file and not from today's config. The four
// cases cross an old clear-screen line with the flag, and all four must leave the same two
// articles.
TEST(CarryOver, SkipsTheOldTitleBlockAsItStands) {
  const Newspaper kept_articles = articles_of_ages_0_and_1();
  check({
      {"no clear-screen line, flag off", Newspaper().title(false).article("6-1-91", "Today").article("5-31-91", "Yesterday"),
       config_with(14, false, false), kept_articles, false},
      {"no clear-screen line, flag on now", Newspaper().title(false).article("6-1-91", "Today").article("5-31-91", "Yesterday"),
       config_with(14, false, true), kept_articles, false},
      {"clear-screen line, flag off now", Newspaper().title(true).article("6-1-91", "Today").article("5-31-91", "Yesterday"),
       config_with(14, false, false), kept_articles, false},
      {"clear-screen line, flag on", Newspaper().title(true).article("6-1-91", "Today").article("5-31-91", "Yesterday"),
       config_with(14, false, true), kept_articles, false},
  });
  // The first old article's box top is read, so it can expire whatever the
  // flag says now.
  for (bool old_clear : {false, true}) {
    for (bool clear_now : {false, true}) {
      // Dated 31 days back with 14 kept. Skipping one title line too many would miss this box top,
      // and the article would be carried as plain text.
      Newspaper old = Newspaper().title(old_clear).article("5-1-91", "Old");
      Carried got = carry(old, config_with(14, false, clear_now));
      EXPECT_EQ(got.plain, "") << "old clear " << old_clear << ", now " << clear_now;
      EXPECT_EQ(got.colour, "") << "old clear " << old_clear << ", now " << clear_now;
    }
  }
}

// An article is dropped when its age is greater than keep_days, and reading ends there. On 1 June
// with 14 kept, 5-18 has age 14 and stays, 5-17 has age 15 and goes. The 5-31 article below it
// goes too, although it is a day old.
TEST(CarryOver, DropsTheFirstExpiredArticleAndEverythingBelowIt) {
  const Newspaper old = Newspaper()
                            .title(false)
                            .article("6-1-91", "Today")
                            .article("5-18-91", "Fourteen days")
                            .article("5-17-91", "Fifteen days")
                            .article("5-31-91", "Newer but below")
                            .with_end_mark();
  // The old end mark lay below the drop, so it is gone with the rest; a mark after these two
  // articles comes from this run and depends on the flag.
  const Newspaper two = Newspaper().article("6-1-91", "Today").article("5-18-91", "Fourteen days");
  // The edges of the comparison: with keep_days -1 even age 0 is too old, a refused date counts as
  // age 0 and survives keep_days 0, and a date in the future has a negative age and is kept.
  check({
      {"at keep_days + 1, end mark off", old, config_with(14, false), two, false},
      {"at keep_days + 1, end mark on", old, config_with(14, true), two, true},
      {"keep 15 keeps them all", old, config_with(15, false),
       Newspaper()
           .article("6-1-91", "Today")
           .article("5-18-91", "Fourteen days")
           .article("5-17-91", "Fifteen days")
           .article("5-31-91", "Newer but below")
           .with_end_mark(),
       false},
      {"the first article expired", Newspaper().title(false).article("5-1-91", "Old").article("6-1-91", "Today"),
       config_with(14, true), Newspaper(), true},
      {"keep 0 keeps today's only", old, config_with(0, false), Newspaper().article("6-1-91", "Today"), false},
      {"keep -1 drops today's", old, config_with(-1, true), Newspaper(), true},
      {"a refused date counts as today's",
       Newspaper().title(false).article("2-30-91", "Refused").article("5-1-91", "Old"), config_with(0, false),
       Newspaper().article("2-30-91", "Refused"), false},
      {"a date after today is kept", Newspaper().title(false).article("6-2-91", "Tomorrow"), config_with(0, false),
       Newspaper().article("6-2-91", "Tomorrow"), false},
      {"a stamp of 2026 is read as 2026, not 1926",
       Newspaper().title(false).article("6-1-91", "Today").article("5-17-26", "Future"), config_with(14, false),
       Newspaper().article("6-1-91", "Today").article("5-17-26", "Future"), false},
  });
}

// Each box top is held against the clock as it reads then: a run that goes
// past midnight drops an article of the same date as one it kept.
TEST(CarryOver, EachBoxTopIsAgedByTheClockWhenItIsRead) {
  // Both articles carry the same date, so only the moving clock can tell them apart.
  const Newspaper old = Newspaper().title(false).article("5-18-91", "First").article("5-18-91", "Second");
  // Both ways of copying must ask the clock at the same points: once in runs of lines, once line
  // pair by line pair.
  for (bool by_lines : {false, true}) {
    testing::PairFixture pair;
    pair.old_pair(old.plain_bytes(), old.colour_bytes());
    // Counts the readings. The clock captures it by reference, so it must outlive the call below.
    int asked = 0;
    // 14 days old for the first box top, 15 from the second on.
    const Clock clock = [&asked] {
      // The result depends on how often the clock is asked: the reading for the first box top must
      // be the first one of the whole run. An extra reading before it would make the first article
      // 15 days old and drop it as well.
      return ++asked <= 1 ? LocalTime{1991, 6, 1, 23, 59, 59} : LocalTime{1991, 6, 2, 0, 0, 0};
    };
    ArticleEdit recolour;
    recolour.recolour = by_lines;  // reads line pair by line pair instead of in runs
    ASSERT_TRUE(carry_over_articles(pair.streams(), config_with(14, false), clock, pair.progress(), nullptr, nullptr,
                                    nullptr, by_lines ? &recolour : nullptr)
                    .ok());
    // The flag is off, so nothing follows the first article although the second was dropped.
    EXPECT_TRUE(same_bytes(pair.plain(), Newspaper::bytes(Newspaper().article("5-18-91", "First").plain, false, "")))
        << "by lines " << by_lines;
  }
}

// The report counts only the articles carried, not those below the drop. The dropped date is given
// as the box top spells it: "05-17-1991" comes back with its leading zero and four-digit year.
TEST(CarryOver, ReportsTheArticlesCarriedAndTheDateOfTheFirstDropped) {
  struct Reported {
    const char* name;
    Newspaper old;
    std::int16_t keep_days;
    int carried;
    // Also decides the flag expected in report.dropped, so no row needs a separate field for it.
    std::string first_dropped;  // empty: none dropped
  } cases[] = {
      {"all kept", Newspaper().title(false).article("6-1-91", "Today").article("5-31-91", "Yesterday"), 14, 2, ""},
      {"the third dropped, with the one below",
       Newspaper().title(false).article("6-1-91", "A").article("5-18-91", "B").article("05-17-1991", "C").article(
           "5-31-91", "D"),
       14, 2, "05-17-1991"},
      {"the first dropped", Newspaper().title(false).article("5-1-91", "Old"), 14, 0, "5-1-91"},
      {"box tops in a body are no articles",
       Newspaper().title(false).article("6-1-91", "Today", {"Meeting Date: 3-1-25", "      \xC9\xCD\xBB Date: 1-1-80"}),
       14, 1, ""},
      {"nothing after the title", Newspaper().title(false), 14, 0, ""},
  };
  for (const Reported& c : cases) {
    testing::PairFixture pair;
    pair.now = {1991, 6, 1, 15, 45};
    pair.old_pair(c.old.plain_bytes(), c.old.colour_bytes());
    // Filled through the pointer passed below; fresh for each case, so no count runs over from the
    // one before.
    PageReport report;
    ASSERT_TRUE(
        carry_over_articles(pair.streams(), config_with(c.keep_days, false), pair.clock(), pair.progress(), &report)
            .ok());
    EXPECT_EQ(report.carried_articles, c.carried) << "case: " << c.name;
    EXPECT_EQ(report.dropped, !c.first_dropped.empty()) << "case: " << c.name;
    EXPECT_EQ(report.first_dropped_date, c.first_dropped) << "case: " << c.name;
  }
}

// If any of these lines were taken for a box top, its old date would end the carry-over there and
// cut off what follows. So the test expects every line below the title to come through.
TEST(CarryOver, OnlyABoxTopStartsAnArticle) {
  // The third line comes closest to a box top: it has the six blanks and the box, but one blank
  // before the marker where two are needed.
  const std::vector<std::string> tricky_body = {
      "Meeting Date: 3-1-25",
      "Date: 1-1-80",
      "      \xC9\xCD\xCD\xBB Date: 1-1-80",
      "\xCD\xCD\xCD\xCD\xCD\xCD\xB9 Date: 1-1-80 \xCC",
  };
  Newspaper old = Newspaper().title(false).article("6-1-91", "Date: 1-1-80 in a headline", tricky_body);
  // The same text once more outside any article body, at the very start of a line and without
  // colour sequences.
  old.line("Date: 1-1-80", "Date: 1-1-80");
  Newspaper want = Newspaper().article("6-1-91", "Date: 1-1-80 in a headline", tricky_body);
  want.line("Date: 1-1-80", "Date: 1-1-80");
  check({{"lines holding old dates are text", old, config_with(14, true), want, false}});

  // Read in 2026, the body line's date is more than a year old.
  Newspaper recent = Newspaper().title(false).article("5-17-26", "Club news", {"Meeting Date: 3-1-25", "More."});
  // The last argument replaces the default clock. On 17 May 2026 the article is of today, while
  // 3-1-25 would be far past the 14 days if it counted.
  Carried got = carry(recent.plain_bytes(), recent.colour_bytes(), config_with(14, true), {2026, 5, 17, 8, 0});
  Newspaper whole = Newspaper().article("5-17-26", "Club news", {"Meeting Date: 3-1-25", "More."});
  // No mark is expected although the flag is on: the old newspapers were copied to their end and
  // nothing was dropped.
  EXPECT_TRUE(same_bytes(got.plain, Newspaper::bytes(whole.plain, false, "")));
  EXPECT_TRUE(same_bytes(got.colour, Newspaper::bytes(whole.colour, false, "")));
}

// A new mark needs the flag and either a drop or no old newspapers at all. Copying to the end adds
// none, and an old mark that is reached is carried whatever the flag says.
TEST(CarryOver, TheEndMark) {
  const Newspaper today = Newspaper().title(false).article("6-1-91", "Today");
  check({
      {"copied to the end, flag on: no new end mark", today, config_with(14, true),
       Newspaper().article("6-1-91", "Today"), false},
      {"an old end mark is carried as a line of its own",
       Newspaper().title(false).article("6-1-91", "Today").with_end_mark(), config_with(14, true),
       Newspaper().article("6-1-91", "Today").with_end_mark(), false},
      {"an old end mark is carried with the flag off too",
       Newspaper().title(false).article("6-1-91", "Today").with_end_mark(), config_with(14, false),
       Newspaper().article("6-1-91", "Today").with_end_mark(), false},
      {"a drop puts it after the last kept line",
       Newspaper().title(false).article("6-1-91", "Today").article("1-1-91", "Old").with_end_mark(),
       config_with(14, true), Newspaper().article("6-1-91", "Today"), true},
  });

  for (bool plain_present : {false, true}) {  // one of the pair alone: nothing at all
    testing::PairFixture pair;
    // Both halves are set up first, then one is taken away, so the remaining one holds real lines
    // that must not be carried on their own.
    pair.old_pair("-\xAF QUIREL Version 1.04\r\n\r\n\r\na\r\n", "-\xAF QUIREL Version 1.04\r\n\r\n\r\nA\r\n");
    if (plain_present) {
      pair.old_colour.reset();
    } else {
      pair.old_plain.reset();
    }
    EXPECT_TRUE(carry_over_articles(pair.streams(), config_with(14, true), pair.clock(), pair.progress()).ok());
    EXPECT_EQ(pair.plain(), "") << "plain present " << plain_present;
    EXPECT_EQ(pair.colour(), "") << "plain present " << plain_present;
  }

  for (bool flag : {false, true}) {  // a first run: no old newspapers at all
    // old_pair() is not called, so there is nothing to read. Unlike the case of one newspaper
    // alone, the flag now brings a mark, and no step is reported.
    testing::PairFixture pair;
    EXPECT_TRUE(carry_over_articles(pair.streams(), config_with(14, flag), pair.clock(), pair.progress()).ok());
    EXPECT_EQ(pair.plain(), flag ? mark_plain : "") << "flag " << flag;
    EXPECT_EQ(pair.colour(), flag ? mark_colour : "") << "flag " << flag;
    EXPECT_TRUE(pair.steps.empty()) << "flag " << flag;
  }
}

// Surplus lines in one newspaper are accepted only when they hold no text: empty lines, colour
// sequences alone and the end mark do not count as text. Anything else refuses the pair.
TEST(CarryOver, OldNewspapersOfUnequalLength) {
  const std::string title = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";
  // What the longer one holds past the shorter's end is dropped: a pair
  // whose longer one holds text there is refused, with the detail.
  struct Unequal {
    const char* name;
    std::string plain, colour;
    std::string want_plain, want_colour;  // when carried
    std::string refused;                  // else the detail
  };
  const Unequal cases[] = {
      {"plain longer", title + "a\r\nb\r\nc\r\n", title + "A\r\n", "", "",
       "NEWS.CLR ends at line 4; NEWS.BBS goes on to line 6"},
      {"colour longer", title + "a\r\n", title + "A\r\nB\r\nC\r\n", "", "",
       "NEWS.BBS ends at line 4; NEWS.CLR goes on to line 6"},
      {"the shorter's last line without line end", title + "a\r\nb\r\nc\r\n", title + "A", "", "",
       "NEWS.CLR ends at line 4; NEWS.BBS goes on to line 6"},
      {"the longer's last line without line end", title + "a", title + "A\r\nB", "", "",
       "NEWS.BBS ends at line 4; NEWS.CLR goes on to line 5"},
      {"the colour file only a title", title + "a\r\n", title, "", "", "NEWS.CLR ends at line 3; NEWS.BBS goes on to line 4"},
      {"the plain file shorter than its title", "-\xAF QUIREL", title + "A\r\n", "", "",
       "NEWS.BBS ends at line 1; NEWS.CLR goes on to line 4"},
      {"text after empty lines", title + "a\r\n\r\n\r\nb\r\n", title + "A\r\n", "", "",
       "NEWS.CLR ends at line 4; NEWS.BBS goes on to line 7"},
      {"equal lengths: nothing added after the last", title + "a\r\nb\r\n", title + "A\r\nB\r\n", "a\r\nb\r\n",
       "A\r\nB\r\n", ""},
      {"equal, without last line ends", title + "a\r\nb", title + "A\r\nB", "a\r\nb\r\n", "A\r\nB\r\n", ""},
      {"empty lines are lines", title + "\r\n\r\n", title + "\r\n\r\n", "\r\n\r\n", "\r\n\r\n", ""},
      {"empty lines and an end mark in the plain one only: one pair more, as ever", title + "a\r\n\r\n\r\n\x10",
       title + "A\r\n", "a\r\n\r\n", "A\r\n\r\n", ""},
      {"the end mark alone in the plain one", title + "a\r\n\x10", title + "A\r\n", "a\r\n\x10\r\n",
       "A\r\n\r\n", ""},
      {"a spacing line and the end mark, in colour, in the colour one only", title + "a\r\n",
       title + "A\r\n" + body_colour + "\r\n" + mark_colour, "a\r\n\r\n", "A\r\n" + body_colour + "\r\n", ""},
      {"a first line that only begins with 0x0C is the title line", "\x0C-\xAF QUIREL\r\n\r\n\r\na\r\n",
       title + "A\r\n", "a\r\n", "A\r\n", ""},
  };
  for (const Unequal& c : cases) {
    Carried got = carry(c.plain, c.colour, config_with(14, false));
    // Holds for refused rows too, since carry() passes a place for the detail.
    EXPECT_TRUE(got.ok) << "case: " << c.name;
    EXPECT_EQ(got.out_of_step, c.refused) << "case: " << c.name;
    // For a refused pair only the detail is checked, not what reached the new newspapers.
    if (!c.refused.empty()) continue;
    EXPECT_EQ(testing::visible(got.plain), testing::visible(c.want_plain)) << "case: " << c.name;
    EXPECT_EQ(testing::visible(got.colour), testing::visible(c.want_colour)) << "case: " << c.name;
  }
  // Without a place for the detail, the refusal is the failure.
  testing::PairFixture pair;
  // The seventh argument is left out in the call below, so the same kind of mismatch must come
  // back as a failed Status with the detail as its reason.
  pair.old_pair(title + "a\r\nb\r\n", title + "A\r\n");
  Status status = carry_over_articles(pair.streams(), config_with(14, false), pair.clock(), pair.progress());
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.reason, "NEWS.CLR ends at line 4; NEWS.BBS goes on to line 5");
}

// Counts CR LF pairs, so a closing mark without a line end is not counted: "a\r\nb" gives 1. The
// search resumes two bytes on, past the pair just found.
std::size_t split_count(const std::string& bytes) {
  std::size_t lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  return lines;
}

// The pair of `old` with the lines `plain_line` of the plain newspaper and
// `colour_line` of the colour one (indexes; -1 for none) left out.
Carried carry_without(const Newspaper& old, int plain_line, int colour_line, const NewsConfig& config) {
  // Works on a copy, as the caller cuts the same newspaper in several ways. Erasing a line moves
  // everything below it up by one in that file alone.
  Newspaper cut = old;
  if (plain_line >= 0) cut.plain.erase(cut.plain.begin() + plain_line);
  if (colour_line >= 0) cut.colour.erase(cut.colour.begin() + colour_line);
  return carry(cut, config);
}

// Both files must start their articles at the same line numbers down to the expiry point; below it
// they are not compared. The details count from 1, the indexes in the test from 0.
TEST(CarryOver, APairWhoseArticlesStartAtOtherLinesIsRefusedAboveTheExpiryPoint) {
  // Today is 1 June; with 14 days kept the third article has expired.
  const Newspaper old = Newspaper()
                            .title(false)
                            .article("6-1-91", "Today", {"one", "two"})
                            .article("5-31-91", "Yesterday", {"three"})
                            .article("5-1-91", "Old", {"four", "five"})
                            .article("5-30-91", "Below the old one");
  // Lines, from 0: title 0-2; Today 3-9 (body 6-7); Yesterday 10-15 (body
  // 13); Old 16-22 (body 19-20); Below 23-28.
  struct Cut {
    const char* name;
    int plain_line, colour_line;
    std::string refused;
  };
  const Cut cuts[] = {
      {"a body line gone from the colour one", -1, 6, "line 10: an article starts in NEWS.CLR, not in NEWS.BBS"},
      {"a body line gone from the plain one", 7, -1, "line 10: an article starts in NEWS.BBS, not in NEWS.CLR"},
      {"the same line gone from both", 13, 13, ""},
      {"a line gone from the expired article in one", -1, 19, ""},
      {"the expired article's box top gone from the colour one, where the plain one's stops the carry-over", -1, 16, ""},
      {"the expired article's box top gone from the plain one", 16, -1,
       "line 17: an article starts in NEWS.CLR, not in NEWS.BBS"},
  };
  // The flag is on, yet no bytes are compared here; this loop is about which cuts are refused and
  // at which line.
  for (const Cut& c : cuts) {
    Carried got = carry_without(old, c.plain_line, c.colour_line, config_with(14, true));
    EXPECT_TRUE(got.ok) << "case: " << c.name;
    EXPECT_EQ(got.out_of_step, c.refused) << "case: " << c.name;
  }
  // Cut short in the expired article, or where it starts, the colour one
  // still gives up everything that is kept.
  for (std::size_t lines : {std::size_t{16}, std::size_t{18}, std::size_t{21}}) {
    Newspaper cut = old;
    cut.colour.resize(lines);
    Carried got = carry(cut, config_with(14, true));
    EXPECT_EQ(got.out_of_step, "") << "colour cut to " << lines << " lines";
    Expected want = kept(Newspaper()
                             .article("6-1-91", "Today", {"one", "two"})
                             .article("5-31-91", "Yesterday", {"three"}),
                         true);
    EXPECT_TRUE(same_bytes(got.plain, want.plain)) << "colour cut to " << lines << " lines";
    EXPECT_TRUE(same_bytes(got.colour, want.colour)) << "colour cut to " << lines << " lines";
  }
  // Where the plain one has ended, the colour one's expired box top is the
  // expiry point.
  Newspaper plain_cut = old;
  // Keeps indexes 0 to 15, everything above the expired box top, while the colour newspaper stays
  // whole.
  plain_cut.plain.resize(16);
  EXPECT_EQ(carry(plain_cut, config_with(14, true)).out_of_step, "");
  // Colour sequences in an article and stamps a minute apart are in step.
  Newspaper written = Newspaper().title(false).article("6-1-91", "Today", {"\x1B[1mbold\x1B[0m text"});
  // Index 3 is the first box top, after the three title lines. Only the colour side changes, which
  // shows that stamps are not compared between the files.
  written.colour[3].replace(written.colour[3].find("3:45"), 4, "3:46");
  written.article("5-31-91", "Yesterday");
  Carried got = carry(written, config_with(14, false));
  EXPECT_EQ(got.out_of_step, "");
  // Expects every line after the title as the old colour file has it, the changed 3:46 included.
  EXPECT_EQ(testing::visible(got.colour), testing::visible(Newspaper::bytes(
                                              std::vector<std::string>(written.colour.begin() + 3, written.colour.end()),
                                              false, "")));
}

// With 2000 articles the mismatch lies far from the first block, so the line number in the detail
// must be counted correctly across block boundaries.
TEST(CarryOver, AnArticleStartOutOfStepIsFoundAtItsLineAcrossManyBlocks) {
  Newspaper old = Newspaper().title(false);
  for (int a = 0; a < 2000; ++a)
    old.article("6-1-91", "Article " + std::to_string(a), std::vector<std::string>(1 + a % 4, std::string(60, 'x')));
  ASSERT_GT(old.plain_bytes().size(), 3 * 65536u);
  // The box top of article 1500 in the plain one; a body line above it
  // gone from the colour one moves the colour's box top one line up.
  std::size_t top = 0;
  // The headlines hold no "Date: ", so the box tops are the lines that match, and seen goes up
  // only on a match. The test seen++ == 1500 picks the article numbered 1500, counting from 0.
  for (std::size_t i = 0, seen = 0; i < old.plain.size(); ++i)
    if (old.plain[i].find("Date: ") != std::string::npos && seen++ == 1500) top = i;
  for (std::size_t read_limit : {std::size_t{0}, std::size_t{1000}}) {
    Newspaper cut = old;
    // Above a box top lie an empty line and a spacing line, so top - 3 is the last body line of
    // article 1499.
    cut.colour.erase(cut.colour.begin() + static_cast<long>(top) - 3);
    testing::PairFixture pair;
    pair.old_pair(cut.plain_bytes(), cut.colour_bytes(), {read_limit}, {read_limit});
    std::string out_of_step;
    ASSERT_TRUE(carry_over_articles(pair.streams(), config_with(14, false), pair.clock(), pair.progress(),
                                    nullptr, nullptr, &out_of_step)
                    .ok());
    // The colour box top now lies at index top - 1, which is line top when counted from 1. The
    // size of the reads must not change that number.
    EXPECT_EQ(out_of_step, "line " + std::to_string(top) + ": an article starts in NEWS.CLR, not in NEWS.BBS")
        << "reads of " << read_limit;
  }
}

// Articles are numbered from 1 at the top of the old newspapers, and the numbering goes on past
// the expiry point: number 4 is found although it has expired, and for number 5 all 4 articles are
// counted.
TEST(CarryOver, AnArticleIsWithdrawnOrCorrectedByItsNumberFromTheTop) {
  // Today is 1 June; with 14 days kept the fourth article has expired.
  const Newspaper old = Newspaper()
                            .title(false)
                            .article("6-1-91", "One", {"first"})
                            .article("5-31-91", "Two", {"second", "more"})
                            .article("5-30-91", "Three")
                            .article("5-1-91", "Old")
                            .with_end_mark();
  struct Edit {
    const char* name;
    int number;
    bool correct;
    Newspaper carried;
    bool found;
    int articles;  // when not found
  };
  // The corrected one keeps its stamps (the colour one's a minute later
  // here) and gets a box sized to its new headline.
  Newspaper corrected = Newspaper().article("6-1-91", "One", {"first"}).article("5-31-91", "Fixed", {"new body"});
  corrected.article("5-30-91", "Three");
  // Withdrawing number 4 leaves the same three articles as no edit would, since it expires anyway,
  // but it must still be reported as found.
  const Edit edits[] = {
      {"withdraw the newest", 1, false, Newspaper().article("5-31-91", "Two", {"second", "more"}).article("5-30-91", "Three"),
       true, 0},
      {"withdraw one in the middle", 2, false, Newspaper().article("6-1-91", "One", {"first"}).article("5-30-91", "Three"),
       true, 0},
      {"withdraw the last one kept", 3, false,
       Newspaper().article("6-1-91", "One", {"first"}).article("5-31-91", "Two", {"second", "more"}), true, 0},
      {"an expired one goes anyway", 4, false,
       Newspaper().article("6-1-91", "One", {"first"}).article("5-31-91", "Two", {"second", "more"}).article("5-30-91", "Three"),
       true, 0},
      {"a number past the last", 5, false, Newspaper(), false, 4},
      {"correct one in the middle", 2, true, corrected, true, 0},
  };
  for (const Edit& e : edits) {
    testing::PairFixture pair;
    pair.old_pair(old.plain_bytes(), old.colour_bytes());
    // A correction and a withdrawal differ only in this: the fixture is given a text, whose reader
    // becomes the replacement below.
    if (e.correct) pair.article("Fixed\r\nnew body\r\n");
    ArticleEdit edit;
    edit.number = e.number;
    edit.replacement = pair.article_reader.get();
    PageReport report;
    ASSERT_TRUE(carry_over_articles(pair.streams(), config_with(14, true), pair.clock(), pair.progress(), &report,
                                    nullptr, nullptr, &edit)
                    .ok())
        << "case: " << e.name;
    EXPECT_EQ(edit.found, e.found) << "case: " << e.name;
    // When the number is not found, only the count of articles is checked, not the bytes written.
    if (!e.found) {
      EXPECT_EQ(edit.articles, e.articles) << "case: " << e.name;
      continue;
    }
    // Indexed by number - 1. The expired article gives an empty headline, although it is found.
    const char* headlines[] = {"One", "Two", "Three", ""};
    EXPECT_EQ(edit.headline, e.correct ? "Fixed" : headlines[e.number - 1]) << "case: " << e.name;
    // A new mark is expected in each of these cases, because the 5-1-91 article ends the
    // carry-over and the flag is on.
    Expected want = kept(e.carried, true);
    EXPECT_TRUE(same_bytes(pair.plain(), want.plain)) << "case: " << e.name << " (plain)";
    // A withdrawal copies the remaining lines untouched, so the colour bytes can be compared
    // whole. A correction writes a box in the config's colours, which the Newspaper builder does
    // not produce; it is checked piece by piece below.
    if (!e.correct) {
      EXPECT_TRUE(same_bytes(pair.colour(), want.colour)) << "case: " << e.name << " (colour)";
      continue;
    }
    // The new box in today's colours, with the colour newspaper's own stamps.
    const std::string colour = pair.colour();
    const NewsConfig config = config_with(14, true);
    EXPECT_NE(colour.find(layout::colour_prefix(config.headline) + " Fixed " + layout::colour_prefix(config.box)),
              std::string::npos);
    // The new box keeps the date and time of the article it replaces instead of taking today's.
    EXPECT_NE(colour.find(layout::colour_prefix(config.date_line) + "  Date: 5-31-91  Time: 3:45 PM\r\n"),
              std::string::npos);
    EXPECT_EQ(colour.find("Two"), std::string::npos);
    // Equal counts of line ends show that the new article takes as many lines in one file as in
    // the other; otherwise the next run would find the pair out of step.
    EXPECT_EQ(split_count(colour), split_count(pair.plain()));
  }
  // Withdrawn above an old end mark carried as a line, the mark stays.
  const Newspaper marked = Newspaper().title(false).article("6-1-91", "One").article("5-31-91", "Two").with_end_mark();
  testing::PairFixture pair;
  pair.old_pair(marked.plain_bytes(), marked.colour_bytes());
  ArticleEdit edit;
  // Number 2 is the last article, directly above the mark, so a withdrawal that ran on too far
  // would take the mark with it.
  edit.number = 2;
  ASSERT_TRUE(
      carry_over_articles(pair.streams(), config_with(14, false), pair.clock(), pair.progress(), nullptr, nullptr,
                          nullptr, &edit)
          .ok());
  // The flag is off, so the mark expected here can only be the old one, carried as a line with its
  // CR LF.
  Expected want = kept(Newspaper().article("6-1-91", "One").with_end_mark(), false);
  EXPECT_TRUE(same_bytes(pair.plain(), want.plain));
  EXPECT_TRUE(same_bytes(pair.colour(), want.colour));
}

// Old newspapers that exist but are empty differ from none at all: here no mark is written even
// with the flag on, whereas a first run gets one.
TEST(CarryOver, EmptyOldNewspapersCarryNothingAndReportNoStep) {
  for (bool flag : {false, true}) {
    Carried got = carry("", "", config_with(14, flag));
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.plain, "") << "end mark flag " << flag;
    EXPECT_EQ(got.colour, "") << "end mark flag " << flag;
    EXPECT_TRUE(got.steps.empty()) << "end mark flag " << flag;
  }
}

TEST(CarryOver, ReportsItsStepOnceForAllLinePairs) {
  Newspaper old = Newspaper().title(false).article("6-1-91", "Today").article("5-31-91", "Yesterday");
  Carried got = carry(old, config_with(14, false));
  // The two articles make many line pairs, yet the vector must hold the step a single time.
  EXPECT_EQ(got.steps, std::vector<Step>{Step::copying_articles});
}

// A line's length must not be limited by the block it is read in. The longer line has 204807
// characters, more than three blocks of 65536, so it crosses several block boundaries.
TEST(CarryOver, LongOldLinesAreCarriedWhole) {
  std::string long_300, long_big;
  // The running alphabet makes a lost, doubled or misplaced piece show up; a line of one repeated
  // letter would show only a wrong length.
  for (int i = 0; i < 300; ++i) long_300.push_back(static_cast<char>('a' + i % 26));
  for (int i = 0; i < 200 * 1024 + 7; ++i) long_big.push_back(static_cast<char>('A' + i % 26));
  const std::vector<std::string> body = {long_300, "between", long_big, "after"};
  Newspaper old = Newspaper().title(false).article("6-1-91", "Long lines", body).article("5-1-91", "Old");
  check({{"300 characters and 200 KiB", old, config_with(14, true), Newspaper().article("6-1-91", "Long lines", body),
          true}});

  // An expired article's box top after a long line is still found.
  Newspaper after_long = Newspaper().title(false).line(long_big, long_big).article("1-1-91", "Old");
  // The last article is 151 days old. Losing track of line starts inside the long line would miss
  // its box top and carry it over.
  check({{"a box top after a long line", after_long, config_with(14, false),
          Newspaper().line(long_big, long_big), false}});
}

// A run that posts stops at the newest article when the clock is more than
// a day behind its date; a refresh carries everything over as before.
TEST(CarryOver, ClockBehindTheNewestArticleStopsAPost) {
  struct Case {
    const char* name;
    Newspaper old;
    bool behind;
  };
  // The date is taken from the first box top only, and a day ahead is allowed. An unreadable
  // newest date does not pass the question on to the next article, even if that one lies 8 days
  // ahead.
  const Case cases[] = {
      {"newest two days ahead", Newspaper().title(false).article("6-3-91", "Ahead").article("6-1-91", "Today"), true},
      {"newest a day ahead", Newspaper().title(false).article("6-2-91", "Tomorrow").article("6-1-91", "Today"), false},
      {"newest today", Newspaper().title(false).article("6-1-91", "Today"), false},
      {"only the newest counts", Newspaper().title(false).article("6-1-91", "Today").article("6-9-91", "Below"), false},
      {"a newest date that cannot be read", Newspaper().title(false).article("6-x-91", "Unread").article("6-9-91", "Ahead"),
       false},
      {"after a clear-screen line", Newspaper().title(true).article("1-1-92", "Ahead"), true},
  };
  for (const Case& c : cases) {
    for (bool posting : {true, false}) {
      testing::PairFixture pair;
      pair.now = {1991, 6, 1, 15, 45};
      pair.old_pair(c.old.plain_bytes(), c.old.colour_bytes());
      // Passing its address is what makes the run a post; with nullptr in its place the same
      // newspapers are carried over in full.
      std::optional<LocalTime> behind;
      EXPECT_TRUE(carry_over_articles(pair.streams(), config_with(14, true), pair.clock(), pair.progress(), nullptr,
                                      posting ? &behind : nullptr)
                      .ok())
          << "case: " << c.name;
      // The call returns ok either way, so the filled optional is the sole sign that a post
      // stopped.
      const bool stopped = posting && c.behind;
      EXPECT_EQ(behind.has_value(), stopped) << "case: " << c.name << ", posting " << posting;
      // Stopped, nothing is carried over, not even an end mark; else all is.
      const bool clear = c.old.plain[0] == "\x0C";
      // Counts the bytes of the title block to cut off, with 3 more for the clear-screen byte and
      // its CR LF. No article in these cases has expired, so a run that is not stopped must leave
      // the old text from there on.
      const std::size_t title = (clear ? 3 : 0) + std::string("-\xAF QUIREL Version 1.04\r\n\r\n\r\n").size();
      EXPECT_TRUE(same_bytes(pair.plain(), stopped ? "" : c.old.plain_bytes().substr(title)))
          << "case: " << c.name << ", posting " << posting;
    }
  }
}

// Whole runs of lines are copied at once between the box tops; what they
// leave must be the line-by-line result, whatever the line ends, the line
// lengths on either side and the places the blocks are read in end.
TEST(CarryOver, ManyBlocksOfMixedLineEndsAreCarriedAsLineByLine) {
  // Articles of 1 June back to 1 May: 20 days are kept, the rest dropped.
  Newspaper old = Newspaper().title(false), want;
  int kept_articles = 0;
  // Forty articles share a date. Group 0 is of 1 June, group 1 of 30 May and group 19 of 12 May,
  // which is 20 days old and still kept. Group 20, of 11 May, is the first to be dropped, so 800
  // articles remain.
  for (int a = 0; a < 1200; ++a) {
    std::vector<std::string> body;
    // Gives 0 to 8 lines of 1 to 140 characters, so line ends and box tops fall at ever different
    // places within the blocks.
    for (int b = 0; b < a % 9; ++b) body.push_back(std::string(1 + (a * 7 + b * 31) % 140, static_cast<char>('a' + b)));
    // A CR without a LF is no line end; taking it for one would split this line and put the files
    // out of step with the expected bytes.
    if (a % 5 == 0) body.push_back("a lone CR\rstays text");
    if (a % 13 == 0) body.push_back(" a blank in front, no box top");
    const std::string date = "5-" + std::to_string(31 - a / 40) + "-91";
    const std::string day = a / 40 == 0 ? "6-1-91" : date;
    old.article(day, "Article " + std::to_string(a), body);
    if (a / 40 <= 19) {
      want.article(day, "Article " + std::to_string(a), body);
      ++kept_articles;
    }
  }
  ASSERT_GT(old.plain_bytes().size(), 4 * 65536u);
  // Every seventh line ends in a LF alone in the old files, on either side.
  auto with_some_lone_lfs = [](const std::vector<std::string>& lines, std::size_t offset) {
    std::string out;
    // With offset 0 the lines at index 3, 10, 17 and so on end in LF alone.
    for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + ((i + offset) % 7 == 3 ? "\n" : "\r\n");
    return out;
  };
  // 65535 is one byte short of a 65536-byte block, so reads and blocks end at different places.
  for (std::size_t read_limit : {std::size_t{0}, std::size_t{1000}, std::size_t{65535}}) {
    for (std::size_t offset : {0, 4}) {
      testing::PairFixture pair;
      pair.now = {1991, 6, 1, 15, 45};
      // The colour file gets an offset two higher, so the bare LFs fall on other lines than in the
      // plain one and the same line can differ in length between the files.
      pair.old_pair(with_some_lone_lfs(old.plain, offset), with_some_lone_lfs(old.colour, offset + 2), {read_limit},
                    {read_limit});
      PageReport report;
      ASSERT_TRUE(
          carry_over_articles(pair.streams(), config_with(20, true), pair.clock(), pair.progress(), &report).ok());
      const std::string where = "reads of " + std::to_string(read_limit) + ", offset " + std::to_string(offset);
      // The expected bytes have CR LF throughout: the bare LFs of the old files must have been
      // rewritten, even where lines are copied in whole runs.
      EXPECT_TRUE(same_bytes(pair.plain(), Newspaper::bytes(want.plain, true, mark_plain))) << where;
      EXPECT_TRUE(same_bytes(pair.colour(), Newspaper::bytes(want.colour, true, mark_colour))) << where;
      EXPECT_EQ(report.carried_articles, kept_articles) << where;
      EXPECT_EQ(report.first_dropped_date, "5-11-91") << where;
    }
  }
}

// A failed read must not pass for the end of the newspaper, which would silently lose the articles
// below it.
TEST(CarryOver, AReadFailureOfAnOldNewspaperIsReported) {
  const Newspaper old = Newspaper().title(false).article("6-1-91", "Today", std::vector<std::string>(50, "line"));
  struct Failure {
    const char* name;
    bool plain, colour;  // which of the pair fails
    int good_reads;      // reads of 16 bytes that succeed first
  };
  // Reads bring 16 bytes each and the title block is 28 bytes long. One good read therefore ends
  // inside the title, and two end 4 bytes into the first article.
  const Failure failures[] = {
      {"plain, the first read", true, false, 0},
      {"colour, the first read", false, true, 0},
      {"plain, in the title", true, false, 1},
      {"plain, among the articles", true, false, 12},
      {"colour, among the articles", false, true, 12},
      {"both, for the first line pair after the title", true, true, 2},
  };
  for (const Failure& f : failures) {
    testing::PairFixture pair;
    // The count -1 is given to the side that is meant not to fail.
    pair.old_pair(old.plain_bytes(), old.colour_bytes(), {16, f.plain ? f.good_reads : -1},
                  {16, f.colour ? f.good_reads : -1});
    Status status = carry_over_articles(pair.streams(), config_with(14, true), pair.clock(), pair.progress());
    EXPECT_FALSE(status.ok()) << "case: " << f.name;
    // The failure is the file's own, as its read gave it.
    EXPECT_EQ(status.reason, "Input/output error") << "case: " << f.name;
    // Checked on the plain side, so the failure is shown to stay with the file it happened in.
    EXPECT_EQ(pair.old_plain->failed(), f.plain) << "case: " << f.name;
    // A failed read is no end of the newspaper: no end mark is written.
    EXPECT_EQ(pair.plain().find(mark_plain), std::string::npos) << "case: " << f.name;
  }
  // The same short reads without a failure carry everything.
  testing::PairFixture pair;
  // A control run: it shows that the failures above come from the failing reads and not from the
  // reads being short.
  pair.old_pair(old.plain_bytes(), old.colour_bytes(), {16}, {16});
  EXPECT_TRUE(carry_over_articles(pair.streams(), config_with(14, true), pair.clock(), pair.progress()).ok());
  Newspaper all = Newspaper().article("6-1-91", "Today", std::vector<std::string>(50, "line"));
  EXPECT_TRUE(same_bytes(pair.plain(), Newspaper::bytes(all.plain, false, "")));
  EXPECT_TRUE(same_bytes(pair.colour(), Newspaper::bytes(all.colour, false, "")));
}

// A new newspaper that cannot be written (a full disk) stops the copying:
// the rest of the old newspapers is not read for nothing. The failure is
// the writer's to report.
TEST(CarryOver, AFullDiskStopsTheCopying) {
  // The old pair must be longer than four blocks; otherwise the bound on the bytes read below
  // would hold even for a run that never stopped early.
  Newspaper old = Newspaper().title(false);
  for (int a = 0; a < 400; ++a) old.article("6-1-91", "Article " + std::to_string(a), std::vector<std::string>(100, "line"));
  ASSERT_GT(old.plain_bytes().size(), 4 * block_size);
  testing::PairFixture pair;
  pair.full_disk(1000);
  pair.old_pair(old.plain_bytes(), old.colour_bytes());
  // The carry-over itself returns ok. The failure stays in the new newspapers' writers, so a
  // caller has to ask those before relying on the result.
  EXPECT_TRUE(carry_over_articles(pair.streams(), config_with(14, true), pair.clock(), pair.progress()).ok());
  EXPECT_TRUE(pair.new_plain->failed() || pair.new_colour->failed());
  // Two blocks at most from a file of more than four: the copying may finish what it has begun but
  // must not read to the end.
  EXPECT_LE(pair.old_plain_source->bytes_read(), 2 * block_size);
  EXPECT_LE(pair.old_colour_source->bytes_read(), 2 * block_size);
}

}  // namespace
}  // namespace quirel

namespace quirel {
namespace {

// A recolour writes QUIREL's colours of each carried line anew, and keeps
// the article's own sequences and a line not in QUIREL's shape as written.
TEST(CarryOver, ARecolourWritesQuirelsOwnColoursAnewAndKeepsTheArticlesOwn) {
  // The second body line starts with a sequence of the article's own, directly after the body
  // colours, so the two must be told apart.
  Newspaper carried = Newspaper().article("6-1-91", "One", {"plain", "\x1B[1mbold"});
  // The hand-written line has no colour sequences in front, and so is not in the shape a recolour
  // rewrites.
  carried.line("edited by hand", "edited by hand").line("", "").with_end_mark();
  Newspaper old = Newspaper().title(false);
  // The lines are put below a title, because carried by itself serves as the expected plain result
  // further down.
  old.plain.insert(old.plain.end(), carried.plain.begin(), carried.plain.end());
  old.colour.insert(old.colour.end(), carried.colour.begin(), carried.colour.end());
  old.with_end_mark();
  NewsConfig config = config_with(14, false);
  // Each pair is background, then foreground: {1, 2} becomes the sequences 41 and 32. The four
  // settings share no digit, so colours taken from the wrong setting show up.
  config.box = {1, 2};
  config.date_line = {3, 4};
  config.headline = {5, 6};
  config.body = {7, 0};
  testing::PairFixture pair;
  pair.old_pair(old.plain_bytes(), old.colour_bytes());
  ArticleEdit edit;
  edit.recolour = true;
  edit.found = true;
  ASSERT_TRUE(carry_over_articles(pair.streams(), config, pair.clock(), pair.progress(), nullptr, nullptr, nullptr,
                                  &edit)
                  .ok());
  const std::string box = "\x1B[41m\x1B[32m", body = "\x1B[47m\x1B[30m";
  const std::string rules(5, '\xCD');
  // The old middle line was in the box colours throughout; the new one gives the headline its own
  // colours and returns to the box's after it. The mark keeps its old sequences, and the empty
  // line gets none.
  const std::vector<std::string> colour = {
      box + "      \xC9" + rules + "\xBB" + "\x1B[43m\x1B[34m" + "  Date: 6-1-91  Time: 3:45 PM",
      box + "\xCD\xCD\xCD\xCD\xCD\xCD\xB9" + "\x1B[45m\x1B[36m" + " One " + box + "\xCC" + std::string(65, '\xCD'),
      box + "      \xC8" + rules + "\xBC",
      body + "plain",
      body + "\x1B[1mbold",
      body,
      "",
      "edited by hand",
      "",
      mark_colour,
  };
  std::string want;
  for (const std::string& line : colour) want += line + "\r\n";
  EXPECT_TRUE(same_bytes(pair.colour(), want));
  // A recolour touches the colour newspaper only; the plain one must match an ordinary carry-over,
  // with the old mark as a line.
  EXPECT_TRUE(same_bytes(pair.plain(), kept(carried, false).plain));
}

}  // namespace
}  // namespace quirel

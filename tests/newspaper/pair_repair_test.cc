/*
 * Damages one newspaper of a pair written by ordinary runs, has it repaired, and compares the
 * result byte for byte with the undamaged pair. A configuration goes into the clean runs; their
 * texts are then cut, altered or left out and handed to the repair, which gives back the verdict
 * and whatever was written. The helpers build a fresh fixture for every run or repair, so the
 * tests share no state.
 */
#include "newspaper/pair_repair.h"

#include <string>

#include <gtest/gtest.h>

#include "newspaper/carry_over.h"
#include "newspaper/front_page.h"
#include "pair_fixture.h"

namespace quirel {
namespace {

using testing::PairFixture;
using Result = RepairOutcome::Result;

// The colour settings put the background first: body {0, 2} appears in the tests below as codes 40
// and 32. Configurations made here differ in the box's foreground and the end mark alone.
NewsConfig colours(std::int16_t box, bool end_mark) {
  NewsConfig config;
  config.plain_path = "NEWS.BBS";
  config.colour_path = "NEWS.CLR";
  config.keep_days = 14;
  config.end_mark_flag = end_mark;
  config.clear_screen_flag = true;
  config.box = {1, box};
  config.headline = {1, 7};
  config.date_line = {0, 6};
  config.body = {0, 2};
  return config;
}

struct Pair {
  std::string plain, colour;
};

// What clean runs with `config` write for three articles, one a minute
// after the other; the middle one holds sequences of its own.
Pair clean_run(const NewsConfig& config) {
  Pair pair;
  const char* articles[] = {"Oldest\nfirst body\n", "Middle\nbold \x1B[1mword\x1B[0m\nsecond line\n", "Newest\nlast\n"};
  int minute = 0;
  for (const char* text : articles) {
    PairFixture run;
    run.now.minute = minute++;
    run.article(text);
    // The first run has no earlier newspapers. Later runs get what the run before wrote, so the
    // third run's output holds all three articles, newest on top.
    if (!pair.plain.empty()) run.old_pair(pair.plain, pair.colour);
    EXPECT_TRUE(write_front_page(run.streams(), config, run.clock(), run.progress(), nullptr).ok());
    EXPECT_TRUE(carry_over_articles(run.streams(), config, run.clock(), run.progress()).ok());
    pair = {run.plain(), run.colour()};
  }
  return pair;
}

struct Repaired {
  Result result;
  RepairOutcome outcome;
  Pair written;
};

// `colour` or `plain` as nullptr: that newspaper is missing.
Repaired repair(const std::string* plain, const std::string* colour, const NewsConfig& config) {
  PairFixture run;
  run.old_pair(plain ? *plain : "", colour ? *colour : "");
  // An empty string stands for a file of no bytes, a reset one for no file at all, so "empty" and
  // "missing" stay separate cases.
  if (!plain) run.old_plain.reset();
  if (!colour) run.old_colour.reset();
  Repaired got;
  // The call succeeds even when neither newspaper is whole; that finding is in the outcome's
  // result, not in the status.
  EXPECT_TRUE(repair_pair(run.streams(), config, &got.outcome).ok());
  got.result = got.outcome.result;
  got.written = {run.plain(), run.colour()};
  return got;
}

TEST(PairRepair, RebuildsTheNewspaperThatIsNotWholeFromTheOneThatIs) {
  for (bool end_mark : {false, true}) {
    const NewsConfig config = colours(4, end_mark);
    const Pair clean = clean_run(config);
    const std::string half_colour = clean.colour.substr(0, clean.colour.size() / 2);
    const std::string half_plain = clean.plain.substr(0, clean.plain.size() / 2);
    const std::string empty;
    std::string typo = clean.colour;
    // The new text has the same 11 characters' length, so the newspaper keeps its size and its
    // end. Were the line absent, find would give npos and replace would throw.
    typo.replace(typo.find("second line"), 11, "second LINE");
    struct Case {
      const char* name;
      const std::string *plain, *colour;
      Result result;
      std::string kept;
    };
    // In the last case both newspapers are complete yet disagree: the plain text wins, and the
    // colour line it replaces comes back in `kept` with its codes and line end.
    const Case cases[] = {
        {"NEWS.CLR cut short", &clean.plain, &half_colour, Result::colour_rebuilt, ""},
        {"NEWS.CLR missing", &clean.plain, nullptr, Result::colour_rebuilt, ""},
        {"NEWS.CLR empty", &clean.plain, &empty, Result::colour_rebuilt, ""},
        {"NEWS.BBS cut short", &half_plain, &clean.colour, Result::plain_rebuilt, ""},
        {"NEWS.BBS missing", nullptr, &clean.colour, Result::plain_rebuilt, ""},
        {"the two differ in the middle", &clean.plain, &typo, Result::colour_rebuilt,
         "\x1B[40m\x1B[32msecond LINE\r\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (end_mark ? ", with end mark" : ""));
      const Repaired got = repair(c.plain, c.colour, config);
      EXPECT_EQ(got.result, c.result);
      EXPECT_EQ(got.written.plain, clean.plain);
      EXPECT_EQ(got.written.colour, clean.colour);
      EXPECT_EQ(got.outcome.articles, 3);
      EXPECT_EQ(got.outcome.kept, c.kept);
    }
  }
}

TEST(PairRepair, TheColourNewspaperIsRebuiltWithTodaysColours) {
  const Pair before = clean_run(colours(4, true));
  const Pair today = clean_run(colours(3, true));
  const std::string half = before.colour.substr(0, before.colour.size() / 2);
  // The surviving half still has its boxes in colour 4, yet the result must match a clean run in
  // colour 3: intact lines are recoloured too, not copied.
  const Repaired got = repair(&before.plain, &half, colours(3, true));
  EXPECT_EQ(got.result, Result::colour_rebuilt);
  EXPECT_EQ(got.written.colour, today.colour);
  // A last line without a line feed counts as well: one line feed between two words makes two
  // lines, so 1 is added. The text must not be empty, as back() needs a character.
  const long lines = std::count(today.plain.begin(), today.plain.end(), '\n') + (today.plain.back() != '\n');
  EXPECT_EQ(got.outcome.lines, lines);
}

// Colours 8 and 9 (the terminal's default) are QUIREL's own like 0 to 7:
// a rebuild neither writes them twice in the colour newspaper nor carries
// them into the plain one.
TEST(PairRepair, APairInTheDefaultColoursIsRebuiltAsARunWritesIt) {
  for (std::int16_t colour : {8, 9}) {
    NewsConfig config = colours(colour, false);
    config.body = {colour, colour};
    const Pair clean = clean_run(config);
    const std::string half_colour = clean.colour.substr(0, clean.colour.size() / 2);
    const std::string half_plain = clean.plain.substr(0, clean.plain.size() / 2);
    for (const auto& [plain, colour_paper] : {std::pair{&clean.plain, &half_colour}, {&half_plain, &clean.colour}}) {
      SCOPED_TRACE("colour " + std::to_string(colour) + (plain == &half_plain ? ", NEWS.BBS cut" : ", NEWS.CLR cut"));
      const Repaired got = repair(plain, colour_paper, config);
      EXPECT_EQ(got.written.plain, clean.plain);
      EXPECT_EQ(got.written.colour, clean.colour);
      EXPECT_EQ(got.outcome.kept, "");
    }
  }
}

TEST(PairRepair, AColourLineKeepsTheArticlesOwnSequencesWhereOnlyTheColourFileHasThem) {
  const NewsConfig config = colours(4, false);
  // Without its codes the old line reads "plain word", the same as the plain one, so its leading
  // 40 and 31 give way to today's 40 and 32 and the 1 before "word" stays. In the second call the
  // text differs, and nothing of the old line is used.
  EXPECT_EQ(colour_line_for(RebuiltKind::body, "plain word", config, "\x1B[40m\x1B[31mplain \x1B[1mword"),
            "\x1B[40m\x1B[32mplain \x1B[1mword");
  EXPECT_EQ(colour_line_for(RebuiltKind::body, "plain word", config, "\x1B[40m\x1B[31mother text"),
            "\x1B[40m\x1B[32mplain word");
}

TEST(PairRepair, APairInStepOrWithNeitherWholeIsLeftAlone) {
  const NewsConfig config = colours(4, false);
  const Pair clean = clean_run(config);
  const std::string half_plain = clean.plain.substr(0, clean.plain.size() / 2);
  std::string typo = clean.colour.substr(0, clean.colour.size() / 2);
  // The newest article is on top, so its "last" lies within the first half. This half is thus cut
  // short and also disagrees with the plain one.
  typo.replace(typo.find("last"), 4, "LAST");
  const std::string empty;
  EXPECT_EQ(repair(&clean.plain, &clean.colour, config).result, Result::in_step);
  const std::string* neither[][2] = {{&half_plain, &typo}, {&half_plain, nullptr}, {&empty, &empty}, {nullptr, &empty}};
  for (const auto& pair : neither) {
    const Repaired got = repair(pair[0], pair[1], config);
    EXPECT_EQ(got.result, Result::neither_whole);
    EXPECT_EQ(got.written.plain, "");
    EXPECT_EQ(got.written.colour, "");
  }
}

}  // namespace
}  // namespace quirel

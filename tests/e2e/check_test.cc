// quirel --check run by the built binary on real files: what it says of a
// healthy newspaper, of slips in QUIREL.CFG, of a pair out of step, of a
// pending replacement and of what a run would refuse; its exit statuses;
// and that it leaves every file as it found it.
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// Every name in the directory with its size and modification time.
std::map<std::string, std::string> snapshot(const Sandbox& box) {
  std::map<std::string, std::string> files;
  for (const std::string& name : box.names()) {
    struct stat st;
    if (lstat(box.path(name).c_str(), &st) != 0) continue;
    files[name] = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                  std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text))
    if (l == line) return true;
  return false;
}

bool has_line_starting(const std::string& text, const std::string& start) {
  for (const std::string& l : lines_of(text))
    if (l.starts_with(start)) return true;
  return false;
}

class E2ECheck : public ::testing::Test {
 protected:
  void SetUp() override { write_config(); }
  void write_config() { box.write("QUIREL.CFG", config.text()); }
  void post(const std::string& headline) {
    box.write("a.txt", headline + "\r\nA body line.\r\n");
    Result r = run_quirel(box.dir(), {"a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::remove(box.path("a.txt").c_str());
  }
  // Runs --check and requires that it changed nothing at all.
  Result check() {
    auto before = snapshot(box);
    Result r = run_quirel(box.dir(), {"--check"});
    EXPECT_EQ(snapshot(box), before) << "--check changed the directory";
    return r;
  }

  Sandbox box;
  ConfigLines config;
};

TEST_F(E2ECheck, AHealthyNewspaperListsEachArticleAndWhetherTheNextRunKeepsIt) {
  config.end_mark = "Y";
  write_config();
  for (std::string h : {"Oldest", "Expiring", "Kept", "Newest"}) post(h);
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 1, days_ago(14));  // Kept: 14 days old
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 2, days_ago(15));  // Expiring
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 3, days_ago(3));   // below it, so it goes too
  Result r = check();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(has_line(r.out, "  line 13 days to keep         14")) << r.out;
  EXPECT_TRUE(has_line(r.out, "  line 4  end-mark flag        on")) << r.out;
  // Numbered from the top, as --withdraw and --correct take them.
  EXPECT_TRUE(has_line(r.out, "    1  " + stamp_of(days_ago(0)) + std::string(11 - stamp_of(days_ago(0)).size(), ' ') +
                                  "0 days old    kept     Newest"))
      << r.out;
  EXPECT_TRUE(has_line_starting(r.out, "    2  " + stamp_of(days_ago(14)))) << r.out;
  EXPECT_TRUE(has_line_starting(r.out, "    4  " + stamp_of(days_ago(3)))) << r.out;
  for (auto [headline, verdict] : {std::pair{"Newest", "kept"}, std::pair{"Kept", "kept"},
                                   std::pair{"Expiring", "dropped"}, std::pair{"Oldest", "dropped"}}) {
    bool found = false;
    for (const std::string& l : lines_of(r.out))
      if (l.ends_with(std::string(verdict) + (verdict == std::string("kept") ? "     " : "  ") + headline)) found = true;
    EXPECT_TRUE(found) << headline << " is not listed as " << verdict << ":\n" << r.out;
  }
  EXPECT_TRUE(has_line_starting(r.out, "  plain   NEWS.BBS: exists; on the working directory's volume")) << r.out;
  EXPECT_TRUE(has_line(r.out, "  in step: the same text line for line, colours aside")) << r.out;
  EXPECT_TRUE(has_line_starting(r.out, "  end mark: line ")) << r.out;
  EXPECT_TRUE(has_line(r.out, "Result: a run now would succeed")) << r.out;
}

TEST_F(E2ECheck, AnArticleWhoseDateCannotBeReadIsMarkedAndKept) {
  post("Undated");
  const std::string today = "Date: " + stamp_of(days_ago(0));
  for (const char* name : {"NEWS.BBS", "NEWS.CLR"}) {
    std::string bytes = box.read(name);
    ASSERT_NE(bytes.find(today), std::string::npos) << name;
    box.write(name, bytes.replace(bytes.find(today), today.size(), "Date: 2-30-26"));
  }
  Result r = check();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has_line(r.out, "    1  2-30-26    date unreadable, counted as today's  kept     Undated")) << r.out;
}

// A date after today (a clock that was ahead when the article was posted)
// is told as such, and an age of five digits still leaves a blank before
// the verdict.
TEST_F(E2ECheck, AnArticleDatedAfterTodayIsInSoManyDaysAndEveryAgeStandsInItsColumn) {
  config.keep_days = "32000";
  write_config();
  for (std::string h : {"Ancient", "Tomorrow", "Far ahead"}) post(h);
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 0, days_ago(-4907));
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 1, days_ago(-1));
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 2, days_ago(16000));
  Result r = check();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  auto date_column = [](int number, const LocalTime& date) {
    return "    " + std::to_string(number) + "  " + stamp_of(date) + std::string(11 - stamp_of(date).size(), ' ');
  };
  EXPECT_TRUE(has_line(r.out, date_column(1, days_ago(-4907)) + "in 4907 days  kept     Far ahead")) << r.out;
  EXPECT_TRUE(has_line(r.out, date_column(2, days_ago(-1)) + "in 1 day      kept     Tomorrow")) << r.out;
  EXPECT_TRUE(has_line(r.out, date_column(3, days_ago(16000)) + "16000 days old kept     Ancient")) << r.out;
}

TEST_F(E2ECheck, EveryKindOfConfigurationSlipIsAWarning) {
  config.plain_path = "NEWS.BBS ";
  config.clear_screen = "Yes";
  config.colours[0] = "12";
  config.colours[1] = "3 x";
  config.colours[2] = "red";
  config.keep_days = "0";
  box.write("QUIREL.CFG", config.text() + "\r\nextra\r\n");
  Result r = check();
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  for (const char* start :
       {"QUIREL.CFG line 1: \"NEWS.BBS \" has blanks", "QUIREL.CFG line 3: \"Yes\" is read as off",
        "QUIREL.CFG line 5: \"12\" is not a colour", "QUIREL.CFG line 6: \"3 x\" is read as 3",
        "QUIREL.CFG line 7: \"red\" is not a number", "QUIREL.CFG line 13: \"0\": with 0 days to keep",
        "QUIREL.CFG line 15: \"extra\" is past the 13 settings"})
    EXPECT_TRUE(has_line_starting(r.out, start)) << start << "\n" << r.out;
  EXPECT_TRUE(has_line(r.out, "Result: a run now would succeed, with 7 warnings")) << r.out;

  Sandbox short_box;
  short_box.write("QUIREL.CFG", "NEWS.BBS\r\nNEWS.CLR\r\n");
  Result missing = run_quirel(short_box.dir(), {"--check"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(has_line_starting(missing.out, "QUIREL.CFG line 3: missing, with every line after it")) << missing.out;
}

TEST_F(E2ECheck, APairMadeOutOfStepByHandIsReported) {
  post("First");
  post("Second");
  std::string plain = box.read("NEWS.BBS");
  std::size_t at = plain.find("A body line.");
  box.write("NEWS.BBS", plain.substr(0, at) + "A body line, edited." + plain.substr(at + 12));
  Result r = check();
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(has_line(r.out, "  out of step from line 7: the two newspapers do not carry the same text there"))
      << r.out;

  // An empty line more in one: no loss to a run, but not in step.
  box.write("NEWS.BBS", plain + "\r\n");
  Result longer = check();
  EXPECT_EQ(longer.status, 2);
  EXPECT_TRUE(has_line_starting(longer.out, "  out of step from line ")) << longer.out;
}

// The out-of-step line is the first that differs, however many follow.
TEST_F(E2ECheck, APairOutOfStepIsNamedByItsFirstDifferingLine) {
  post("First");
  post("Second");
  std::string plain = box.read("NEWS.BBS");
  for (std::size_t at = plain.find("A body line."); at != std::string::npos; at = plain.find("A body line.", at + 1))
    plain.replace(at, 12, "A body line, edited.");
  box.write("NEWS.BBS", plain);
  Result r = check();
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(has_line(r.out, "  out of step from line 7: the two newspapers do not carry the same text there"))
      << r.out;
}

// What QUIREL itself wrote is in step: an article's own colour sequences
// and a form feed line stand in both newspapers, and the two stamps of a box may be a minute
// apart (each newspaper takes the clock anew).
TEST_F(E2ECheck, APairQuirelWroteIsInStepWithAnArticlesSequencesAndStampsAMinuteApart) {
  box.write("a.txt", "Big \x1B[1mnews\x1B[0m\r\nA \x1B[1;33mbold\x1B[0m body line.\r\n\x1B[5Cmoved on\r\n\x0C\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
  Result r = check();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has_line(r.out, "  in step: the same text line for line, colours aside")) << r.out;

  const std::string colour = box.read("NEWS.CLR");
  const std::size_t time = colour.find("Time: ");
  ASSERT_NE(time, std::string::npos);
  const std::size_t end = colour.find("\r\n", time);
  // The same time a minute later (or earlier at the hour's last minute).
  std::string stamp = colour.substr(time, end - time);
  const std::size_t colon = stamp.find(':', 6);
  const int minute = std::stoi(stamp.substr(colon + 1, 2));
  const int other = minute == 59 ? 58 : minute + 1;
  stamp.replace(colon + 1, 2, std::string(1, static_cast<char>('0' + other / 10)) + static_cast<char>('0' + other % 10));
  box.write("NEWS.CLR", colour.substr(0, time) + stamp + colour.substr(end));
  Result apart = check();
  EXPECT_EQ(apart.status, 0) << apart.out << apart.err;
  EXPECT_TRUE(has_line(apart.out, "  in step: the same text line for line, colours aside")) << apart.out;
}

// The pair a run refuses, as carrying it over would lose an article: the
// check gives the run's verdict, with status 1, and says what to do.
TEST_F(E2ECheck, APairARunWouldRefuseAsOutOfStepFailsWithTheRunsDetail) {
  for (std::string h : {"First", "Second", "Third"}) post(h);
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  const long plain_lines = static_cast<long>(split_lines(plain).size());
  box.write("NEWS.CLR", colour.substr(0, colour.find("Second")));
  Result r = check();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err, "Old Newspaper Pair Out of Step: NEWS.CLR ends at line " +
                       std::to_string(split_lines(box.read("NEWS.CLR")).size()) + "; NEWS.BBS goes on to line " +
                       std::to_string(plain_lines) + "\n");
  EXPECT_TRUE(has_line_starting(r.out, "  a run refuses this pair, as carrying it over would lose articles: ")) << r.out;
  EXPECT_TRUE(has_line(r.out, "Result: a run now would fail")) << r.out;
  // A run says the same.
  Result run = run_quirel(box.dir(), {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, r.err);

  // An article's start one line off in the plain one.
  std::string shifted = plain;
  shifted.insert(shifted.find("A body line.") + 14, "an extra line\r\n");
  box.write("NEWS.BBS", shifted);
  box.write("NEWS.CLR", colour);
  Result off = check();
  EXPECT_EQ(off.status, 1);
  EXPECT_EQ(off.err, "Old Newspaper Pair Out of Step: line 10: an article starts in NEWS.CLR, not in NEWS.BBS\n");
  EXPECT_EQ(run_quirel(box.dir(), {}).err, off.err);
}

TEST_F(E2ECheck, APendingReplacementOrLeftoverIsAWarningAndADamagedMarkerAFailure) {
  post("First");
  box.write("QUIREL.CMT", "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n");
  Result pending = check();
  EXPECT_EQ(pending.status, 2) << pending.out << pending.err;
  EXPECT_TRUE(has_line_starting(pending.out, "Pending: QUIREL.CMT holds an interrupted replacement")) << pending.out;

  box.write("QUIREL.CMT", "NEWS.BBS.quirel-new\r\n");
  Result damaged = check();
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err, "Unable to Read QUIREL.CMT File: QUIREL.CMT: damaged (not two stages and their newspapers)\n");

  std::remove(box.path("QUIREL.CMT").c_str());
  box.write("TEMP.BBS", "left by a failed run");
  Result leftover = check();
  EXPECT_EQ(leftover.status, 2);
  EXPECT_TRUE(has_line_starting(leftover.out, "Leftover: TEMP.BBS")) << leftover.out;
}

TEST_F(E2ECheck, WhatARunWouldRefuseEndsWithTheRunsMessage) {
  Sandbox empty;
  Result no_config = run_quirel(empty.dir(), {"--check"});
  EXPECT_EQ(no_config.status, 1);
  EXPECT_TRUE(is_error_line(no_config.err, "Unable to Read QUIREL.CFG File", "QUIREL.CFG", "No such file or directory"));
  EXPECT_TRUE(empty.names().empty());

  post("First");
  std::string colour = box.read("NEWS.CLR");
  std::remove(box.path("NEWS.CLR").c_str());
  Result half = check();
  EXPECT_EQ(half.status, 1);
  EXPECT_TRUE(is_error_line(half.err, "Old Newspaper Pair Incomplete", "NEWS.CLR",
                            "No such file or directory, but NEWS.BBS exists"));

  box.make_dir("NEWS.CLR");
  Result directory = check();
  EXPECT_EQ(directory.status, 1);
  EXPECT_TRUE(is_error_line(directory.err, "Unable to Read Old Newspaper", "NEWS.CLR", "Is a directory"));

  // A FIFO is refused by the same step of the run, not read as a newspaper.
  rmdir(box.path("NEWS.CLR").c_str());
  ASSERT_EQ(mkfifo(box.path("NEWS.CLR").c_str(), 0644), 0);
  Result fifo = check();
  EXPECT_EQ(fifo.status, 1) << fifo.out;
  EXPECT_TRUE(is_error_line(fifo.err, "Unable to Read Old Newspaper", "NEWS.CLR", "a FIFO or pipe, not a file"));
  std::remove(box.path("NEWS.CLR").c_str());

  Sandbox first;
  ConfigLines elsewhere;
  elsewhere.plain_path = "missing/NEWS.BBS";
  elsewhere.colour_path = "missing/NEWS.CLR";
  first.write("QUIREL.CFG", elsewhere.text());
  Result no_folder = run_quirel(first.dir(), {"--check"});
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_TRUE(is_error_line(no_folder.err, "Unable to Replace Newspaper Files", "missing/NEWS.BBS",
                            "No such file or directory"));
  EXPECT_EQ(first.names(), std::vector<std::string>{"QUIREL.CFG"});
}

// A newspaper behind a symbolic link is staged beside the file the link
// leads to: a stage a failed run left is looked for there, as a run makes
// it, and a file of that name beside the link is none of the run's.
TEST_F(E2ECheck, AStageIsLookedForWhereTheLinkLeadsAsARunMakesIt) {
  if (windows_binary()) GTEST_SKIP() << "wine shows a Unix symbolic link as a plain file";
  post("Linked");
  box.make_dir("display");
  for (const char* name : {"NEWS.BBS", "NEWS.CLR"}) {
    ASSERT_EQ(std::rename(box.path(name).c_str(), box.path(std::string("display/") + name).c_str()), 0);
    ASSERT_EQ(symlink((std::string("display/") + name).c_str(), box.path(name).c_str()), 0);
  }
  box.write("display/NEWS.BBS.quirel-new", "left by a run cut off");
  box.write("NEWS.CLR.quirel-new", "a file of the sysop's");
  // (The link probe of --check touches the folder display, not a file.)
  const std::vector<std::string> there = box.names("display");
  Result r = run_quirel(box.dir(), {"--check"});
  EXPECT_EQ(box.names("display"), there);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(has_line_starting(r.out, "Leftover: display/NEWS.BBS.quirel-new from an earlier run")) << r.out;
  EXPECT_FALSE(has_line_starting(r.out, "Leftover: NEWS.CLR.quirel-new")) << r.out;
  // The run makes its stage anew in the same place and leaves none.
  box.write("a.txt", "Second\r\nA body line.\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
  EXPECT_FALSE(box.exists("display/NEWS.BBS.quirel-new"));
  EXPECT_EQ(box.read("NEWS.CLR.quirel-new"), "a file of the sysop's");
  Result after = run_quirel(box.dir(), {"--check"});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
}

// The run, --check and --preview share one pre-flight: what the run refuses
// (a FIFO for either newspaper, also behind a link, a folder, half a pair)
// the other two refuse too, with the run's own message, and none of them
// waits for a writer that never comes.
TEST_F(E2ECheck, TheRunCheckAndPreviewRefuseThePairAlike) {
  post("First");
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  ASSERT_EQ(mkfifo(box.path("news.fifo").c_str(), 0644), 0);
  struct Case {
    const char* name;
    const char* path;  // made what the case says instead of a newspaper
    const char* message;
    const char* reason;
  } cases[] = {
      {"the plain newspaper a FIFO", "NEWS.BBS", "Unable to Read Old Newspaper", "a FIFO or pipe, not a file"},
      {"the colour newspaper a FIFO", "NEWS.CLR", "Unable to Read Old Newspaper", "a FIFO or pipe, not a file"},
      {"the colour newspaper a link to a FIFO", "NEWS.CLR", "Unable to Read Old Newspaper",
       "a FIFO or pipe, not a file"},
      {"the plain newspaper a folder", "NEWS.BBS", "Unable to Read Old Newspaper", "Is a directory"},
      {"the colour newspaper missing", "NEWS.CLR", "Old Newspaper Pair Incomplete",
       "No such file or directory, but NEWS.BBS exists"},
  };
  Launch bounded;
  bounded.time_limit = 20;
  for (const Case& c : cases) {
    const std::string name = c.name;
    if (name.find("link") != std::string::npos && windows_binary()) continue;
    box.write("NEWS.BBS", plain);
    box.write("NEWS.CLR", colour);
    std::remove(box.path(c.path).c_str());
    if (name.ends_with("a FIFO"))
      ASSERT_EQ(mkfifo(box.path(c.path).c_str(), 0644), 0) << c.name;
    else if (name.find("link") != std::string::npos)
      ASSERT_EQ(symlink("news.fifo", box.path(c.path).c_str()), 0) << c.name;
    else if (name.ends_with("folder"))
      box.make_dir(c.path);
    for (std::vector<std::string> command : {std::vector<std::string>{}, std::vector<std::string>{"--check"},
                                             std::vector<std::string>{"--preview"},
                                             std::vector<std::string>{"--preview", "--plain"}}) {
      const std::string label = std::string(c.name) + ", quirel" + (command.empty() ? "" : " " + command[0]) +
                                (command.size() > 1 ? " " + command[1] : "");
      Result r = run_quirel(box.dir(), command, bounded);
      EXPECT_EQ(r.status, 1) << label << (r.status == 128 + SIGALRM ? " (it never ended)" : "") << "\n" << r.out;
      EXPECT_TRUE(is_error_line(r.err, c.message, c.path, c.reason)) << label << ": " << r.err;
    }
    EXPECT_EQ(box.read(c.path == std::string("NEWS.BBS") ? "NEWS.CLR" : "NEWS.BBS"),
              c.path == std::string("NEWS.BBS") ? colour : plain)
        << c.name;
    if (name.ends_with("folder"))
      rmdir(box.path(c.path).c_str());
    else
      std::remove(box.path(c.path).c_str());
  }
}

TEST_F(E2ECheck, AFirstRunToComeSucceeds) {
  Result r = check();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has_line_starting(r.out, "  plain   NEWS.BBS: does not exist yet; the next run starts it")) << r.out;
  EXPECT_EQ(box.names(), std::vector<std::string>{"QUIREL.CFG"});
}

}  // namespace
}  // namespace quirel::e2e

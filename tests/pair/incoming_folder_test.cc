// Which files of an incoming folder are articles, the order they are posted
// in, and the names they get in the posted folder.
#include "pair/incoming_folder.h"
#include "text/string_helpers.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/memory_env.h"

namespace quirel {
namespace {

// The name must end in ".txt" with something before it: ".txt" alone is refused, and
// "meeting.txt.part" ends in another extension. Further dots before the ending, as in "a.b.txt",
// make no difference.
TEST(IncomingFolder, ArticlesAreTxtFilesInAnyCase) {
  struct Case {
    const char* name;
    bool article;
  } cases[] = {
      {"meeting.txt", true}, {"MEETING.TXT", true}, {"Meeting.Txt", true}, {"a.b.txt", true},
      {".txt", false},       {"meeting.txt~", false}, {"meeting.doc", false}, {"meeting.tx", false},
      {"txt", false},        {"meeting.txt.part", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_article_name(c.name), c.article) << "name: " << c.name;
}

TEST(IncomingFolder, OldestFirstAndTheNameBreaksTies) {
  // The second value is the modification time, which may be negative: -7 comes before 10. At the
  // tie of 10, "B.TXT" precedes "a.txt" because capitals sort before small letters. "notes.doc" is
  // dropped although its 5 would put it second.
  std::vector<FileEntry> files = {
      {"c.txt", 30, 1}, {"notes.doc", 5, 1}, {"B.TXT", 10, 1}, {"a.txt", 10, 1}, {"old.txt", -7, 1},
  };
  std::vector<std::string> order;
  for (const FileEntry& f : waiting_articles(files)) order.push_back(f.name);
  EXPECT_EQ(order, (std::vector<std::string>{"old.txt", "B.TXT", "a.txt", "c.txt"}));
}

// Month, day, hour and minute are padded to two digits, so 7 March, 9:05 gives 20260307-0905. The
// stamp goes before the last dot, and the extension keeps its case. A first attempt carries no
// number.
TEST(IncomingFolder, PostedNamesCarryTheRunsDateAndTimeAndThenANumber) {
  LocalTime when{2026, 3, 7, 9, 5};
  struct Case {
    const char* name;
    int attempt;
    const char* posted;
  } cases[] = {
      {"MEETING.TXT", 1, "MEETING-20260307-0905.TXT"},
      {"MEETING.TXT", 2, "MEETING-20260307-0905-2.TXT"},
      {"swap.meet.txt", 12, "swap.meet-20260307-0905-12.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(posted_name(c.name, when, c.attempt), c.posted) << "name: " << c.name << ", attempt " << c.attempt;
}

// A waiting file as listed (modified at `modified`), and the state a look at
// it found, with the reason of a refusal.
WaitingFile waiting(const char* name, std::int64_t modified, ArticleLook::State state, const char* reason = "") {
  WaitingFile file{{name, modified, 10}, {}};
  file.look.state = state;
  file.look.reason = reason;
  return file;
}

// Names pass through printable, which shows a control character as '?', so a line feed in a name
// cannot pass for the end of a plan line.
std::string plan_text(const std::vector<PlannedPost>& plan) {
  // Indexed by the state's number, so the order must be that of the enum; a state numbered 5 would
  // read past the end.
  const char* states[] = {"ready", "writing", "empty", "refused", "gone"};
  std::string text;
  for (const PlannedPost& post : plan)
    text += printable(post.name) + " " + states[static_cast<int>(post.state)] +
            (post.reason.empty() ? "" : " (" + post.reason + ")") +
            (post.posted_name.empty() ? "" : " as " + post.posted_name) + "\n";
  return text;
}

// Ready articles alone get a posted name; the others keep their state and their place in the
// order. A control character turns a ready article into a refused one, but "tab\t.txt", still
// being written, stays as it is.
TEST(IncomingFolder, APlanPostsTheReadyArticlesOldestFirstUnderFreeNames) {
  using State = ArticleLook::State;
  const LocalTime when{2026, 3, 7, 9, 5};
  struct Case {
    const char* label;
    std::vector<WaitingFile> files;
    std::set<std::string> taken;  // names already in the posted folder
    const char* plan;
  } cases[] = {
      {"each state as looked, in posting order, other files left out",
       {waiting("new.txt", 30, State::ready), waiting("notes.doc", 1, State::ready),
        waiting("link.txt", 20, State::refused, "a symbolic link"), waiting("B.TXT", 10, State::writing),
        waiting("a.txt", 10, State::ready), waiting("nothing.txt", 5, State::empty), waiting("gone.txt", 40, State::gone)},
       {},
       "nothing.txt empty\nB.TXT writing\na.txt ready as a-20260307-0905.txt\nlink.txt refused (a symbolic link)\n"
       "new.txt ready as new-20260307-0905.txt\ngone.txt gone\n"},
      {"a name already posted this minute takes the next number",
       {waiting("MEETING.TXT", 1, State::ready), waiting("swap.txt", 2, State::ready)},
       {"MEETING-20260307-0905.TXT", "MEETING-20260307-0905-2.TXT", "swap-20260307-0905-2.txt"},
       "MEETING.TXT ready as MEETING-20260307-0905-3.TXT\nswap.txt ready as swap-20260307-0905.txt\n"},
      // The commit marker holds each name as a line of its own: a kill after
      // the commit would leave a marker that no run can read.
      {"a control character in a ready article's name",
       {waiting("line\nbreak.txt", 1, State::ready), waiting("bell\a.txt", 2, State::ready),
        waiting("tab\t.txt", 3, State::writing), waiting("ok.txt", 4, State::ready)},
       {},
       "line?break.txt refused (a control character in the name)\nbell?.txt refused (a control character in the "
       "name)\ntab?.txt writing\nok.txt ready as ok-20260307-0905.txt\n"},
  };
  for (const Case& c : cases) {
    // An ok status means the name is taken, not_found that it is free. "MEETING.TXT" finds the
    // unnumbered name and -2 taken and gets -3; for "swap.txt" just the -2 is taken, so the
    // unnumbered name is used.
    std::vector<PlannedPost> plan = plan_posts(c.files, when, [&](const std::string& name) {
      return c.taken.count(name) ? Status() : Status::not_found("no such file");
    });
    EXPECT_EQ(plan_text(plan), c.plan) << c.label;
  }
}

TEST(IncomingFolder, APostedNameTheSystemCannotLookUpRefusesTheArticle) {
  std::vector<WaitingFile> files = {waiting("a.txt", 1, ArticleLook::State::ready),
                                    waiting("b.txt", 2, ArticleLook::State::ready)};
  // A failure other than not_found says neither taken nor free, so the article is refused with
  // that reason and no further number is tried. The article after it is still planned.
  std::vector<PlannedPost> plan = plan_posts(files, LocalTime{1991, 6, 1, 15, 45}, [](const std::string& name) {
    return name.starts_with("a") ? Status::failed("incoming/posted/" + name + ": Permission denied")
                                 : Status::not_found("");
  });
  EXPECT_EQ(plan_text(plan),
            "a.txt refused (incoming/posted/a-19910601-1545.txt: Permission denied)\n"
            "b.txt ready as b-19910601-1545.txt\n");
}

// The last argument chooses the Windows rules. A folder that already ends in a separator gets no
// second one, as "incoming/" and "IN\" show.
TEST(IncomingFolder, PathsJoinWithTheFoldersOwnSeparator) {
  EXPECT_EQ(path_in("incoming", "a.txt", false), "incoming/a.txt");
  EXPECT_EQ(path_in("incoming/", "a.txt", false), "incoming/a.txt");
  // Without the Windows rules a backslash is an ordinary character of the name, so '/' is still
  // added.
  EXPECT_EQ(path_in("in\\coming", "a.txt", false), "in\\coming/a.txt");
  // On Windows its own separator, unless the folder is written with '/' alone.
  EXPECT_EQ(path_in("INCOMING", "A.TXT", true), "INCOMING\\A.TXT");
  EXPECT_EQ(path_in("C:\\BBS\\IN", "A.TXT", true), "C:\\BBS\\IN\\A.TXT");
  // With both separators in the folder, the backslash is the one added.
  EXPECT_EQ(path_in("C:\\BBS/IN", "A.TXT", true), "C:\\BBS/IN\\A.TXT");
  EXPECT_EQ(path_in("C:/BBS/IN", "A.TXT", true), "C:/BBS/IN/A.TXT");
  EXPECT_EQ(path_in("IN\\", "A.TXT", true), "IN\\A.TXT");
}

// A file system that keeps modification times coarsely (FAT: two seconds)
// shows no new time for bytes added soon after: the size tells.
TEST(IncomingFolder, AnArticleThatGrewWhileItSettledSettlesAnewThoughItsTimeStayed) {
  testing::MemoryEnv env;
  env.directories.insert("incoming");
  const std::string path = "incoming/MEETING.TXT";
  env.files[path] = "Meeting\r\n";
  env.modified[path] = env.file_now;  // just written
  const std::int64_t settle = 5 * env.file_clock_second();
  ArticleLook first = look_at_article(&env, path, {}, settle, nullptr, nullptr);
  ASSERT_EQ(first.state, ArticleLook::State::writing);
  // Adds bytes without touching env.modified: the time stays as the first look saw it, while the
  // size goes from 9 to 38.
  env.files[path] += "At eight, in the back room.\r\n";
  env.pause(6000);
  // By its time alone the file would now have settled. The earlier look is passed in so that the
  // changed size can be noticed, which starts the settling again.
  ArticleLook grown = look_at_article(&env, path, {}, settle, &first, nullptr);
  EXPECT_EQ(grown.state, ArticleLook::State::writing);
  env.pause(6000);
  // Takes the second look, not the first, for comparison: against the first the size would still
  // differ. Now size and time have both stayed through a whole pause, so the article is ready.
  ArticleLook settled = look_at_article(&env, path, {}, settle, &grown, nullptr);
  EXPECT_EQ(settled.state, ArticleLook::State::ready);
  // The three looks must have closed whatever they opened, also when they found the article still
  // being written.
  EXPECT_EQ(env.open_count(), 0u);
}

}  // namespace
}  // namespace quirel

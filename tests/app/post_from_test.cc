// quirel --post-from on an in-memory board: stopped dead at every file
// operation (a kill, a power cut) and made to fail at every one, each
// article is afterwards either still waiting and not in the newspaper, or
// in it once and moved to the posted folder; a commit left pending is
// completed by the next run with the article's move, and the next
// --post-from posts what is still waiting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "app/run.h"
#include "pair/own_files.h"
#include "pair/replacement.h"
#include "platform/fault_env.h"
#include "platform/memory_env.h"

namespace quirel::testing {
namespace {

const std::string config = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\nY\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
const std::vector<std::string> post = {"--post-from", "incoming"};

struct Article {
  std::string name, headline;
  std::int64_t modified;
  std::string bytes() const { return headline + "\r\nThe words of " + name + ", in two lines\r\nof body.\r\n"; }
};

// Waiting in the order they are to be posted: oldest first, and of two
// modified at once the first by name ('Z' before 's').
const std::vector<Article> articles = {
    {"MEETING.TXT", "Club meeting moved", 100},
    {"Zine.Txt", "New disk magazine", 200},
    {"swap.txt", "Swap table opens", 200},
};

// `links`: a file system with hard links (the stages are second names of
// the working copies), or one without (they are synced copies).
MemoryEnv board(bool links = true) {
  MemoryEnv env;
  env.links = links;
  env.files["QUIREL.CFG"] = config;
  env.files["old.txt"] = "Standing article\r\nIt was there before.\r\n";
  EXPECT_EQ(run({"old.txt"}, &env), 0) << env.err;
  env.files.erase("old.txt");
  env.directories.insert("incoming");
  for (const Article& a : articles) {
    env.files["incoming/" + a.name] = a.bytes();
    env.modified["incoming/" + a.name] = a.modified;
  }
  env.files["incoming/notes.doc"] = "not an article";
  env.out.clear();
  env.err.clear();
  return env;
}

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++n;
  return n;
}

// Each article is in both newspapers once and moved, or in neither and
// waiting. True when it is posted.
std::vector<bool> expect_waiting_or_posted(const MemoryEnv& env, const std::string& label) {
  const std::string plain = env.files.find("NEWS.BBS")->second;
  const std::string colour = env.files.find("NEWS.CLR")->second;
  EXPECT_EQ(count(plain, "\xB9 Standing article \xCC"), 1) << label;
  std::vector<bool> posted;
  for (const Article& a : articles) {
    int in_plain = count(plain, "\xB9 " + a.headline + " \xCC");
    int in_colour = count(colour, " " + a.headline + " ");
    bool waiting = env.files.count("incoming/" + a.name) > 0;
    int moved = 0;
    for (const auto& [path, bytes] : env.files)
      if (path.starts_with("incoming/posted/") && bytes == a.bytes()) ++moved;
    EXPECT_EQ(in_plain, in_colour) << label << ": " << a.name << " is not in both newspapers alike";
    EXPECT_LE(in_plain, 1) << label << ": " << a.name << " is posted twice";
    EXPECT_EQ(in_plain == 1, !waiting) << label << ": " << a.name << (waiting ? " is waiting and" : " has left and is")
                                       << (in_plain ? " in the newspaper" : " not in the newspaper");
    EXPECT_EQ(moved, waiting ? 0 : 1) << label << ": " << a.name << " is in the posted folder " << moved << " times";
    posted.push_back(in_plain == 1);
  }
  return posted;
}

// A pending commit is completed by a refresh, then everything still
// waiting is posted: each article once, nothing stray, and `in_order`
// newest on top (an article refused once and posted later is on top).
void expect_completed_by_the_next_runs(MemoryEnv* env, const std::string& label, bool in_order = true) {
  if (env->files.count(commit_marker_name)) {
    EXPECT_EQ(run({}, env), 0) << label << ": completing the commit: " << env->err;
    expect_waiting_or_posted(*env, label + ", after the completing run");
  }
  env->err.clear();
  EXPECT_EQ(run(post, env), 0) << label << ": posting the rest: " << env->err;
  std::vector<bool> posted = expect_waiting_or_posted(*env, label + ", after the next --post-from");
  EXPECT_EQ(posted, std::vector<bool>(articles.size(), true)) << label;
  const std::string plain = env->files["NEWS.BBS"];
  for (std::size_t i = 1; in_order && i < articles.size(); ++i)
    EXPECT_LT(plain.find(articles[i].headline), plain.find(articles[i - 1].headline))
        << label << ": " << articles[i].name << " is not above " << articles[i - 1].name;
  for (const auto& [path, bytes] : std::as_const(env->files))
    EXPECT_TRUE(path == "QUIREL.CFG" || path == "NEWS.BBS" || path == "NEWS.CLR" || path == "incoming/notes.doc" ||
                path.starts_with("incoming/posted/"))
        << label << ": left " << path;
}

TEST(PostFrom, ACleanRunPostsEachArticleOnceOldestFirstAndMovesIt) {
  MemoryEnv env = board();
  EXPECT_EQ(run(post, &env), 0) << env.err;
  EXPECT_EQ(expect_waiting_or_posted(env, "clean run"), std::vector<bool>(articles.size(), true));
  EXPECT_TRUE(env.files.count("incoming/posted/MEETING-19910601-1545.TXT"));
  EXPECT_TRUE(env.out.ends_with("All Done\n")) << env.out;
  expect_completed_by_the_next_runs(&env, "clean run");
}

TEST(PostFrom, KillAndPowerCutAtEveryOperation) {
  int points = 0, pending = 0;
  for (bool links : {true, false}) {
    MemoryEnv probe = board(links);
    FaultEnv clean(&probe);
    ASSERT_EQ(run(post, &clean), 0);
    for (bool power_cut : {false, true}) {
      for (int n = 1; n <= clean.total(); ++n) {
        std::string label = std::string(links ? "" : "without links, ") + (power_cut ? "power cut" : "kill") +
                            " at operation " + std::to_string(n) + " of " + std::to_string(clean.total());
        MemoryEnv env = board(links);
        FaultEnv crash(&env);
        if (power_cut) crash.model_power_cut(&env);
        crash.crash_at(n);
        run(post, &crash);
        ASSERT_TRUE(crash.crashed()) << label;
        crash.bury();
        label += " (" + crash.injected + ")";
        ++points;
        // Without a commit pending, the state as it stands is whole.
        if (env.files.count(commit_marker_name))
          ++pending;
        else
          expect_waiting_or_posted(env, label);
        expect_completed_by_the_next_runs(&env, label);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  std::printf("--post-from crash points: %d, %d left a commit for the next run to complete\n", points, pending);
}

TEST(PostFrom, EveryFailureOfEveryOperation) {
  int points = 0, stopped = 0;
  for (bool links : {true, false}) {
    MemoryEnv probe = board(links);
    FaultEnv clean(&probe);
    ASSERT_EQ(run(post, &clean), 0);
    for (Op op : all_ops) {
      for (bool persistent : {false, true}) {
        for (int n = 1; n <= clean.count(op); ++n) {
          std::string label = std::string(links ? "" : "without links, ") + op_name(op) + " #" + std::to_string(n) +
                              (persistent ? " and every later one" : "") + " fails";
          MemoryEnv env = board(links);
          FaultEnv fault(&env);
          fault.mute_console = true;
          fault.fail(op, n, persistent);
          int status = run(post, &fault);
          fault.bury();
          ++points;
          label += " (" + fault.injected + ")";
          if (status != 0) ++stopped;
          EXPECT_TRUE(status == 0 || status == 1 || (status == 3 && env.files.count(commit_marker_name)))
              << label << ": status " << status;
          if (!env.files.count(commit_marker_name)) {
            std::vector<bool> posted = expect_waiting_or_posted(env, label);
            if (status == 0) {
              EXPECT_EQ(posted, std::vector<bool>(articles.size(), true)) << label << ": status 0 but not all posted";
            }
          }
          expect_completed_by_the_next_runs(&env, label, false);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
  std::printf("--post-from fault points: %d, %d stopped the run\n", points, stopped);
}

TEST(PostFrom, AMarkerOfThePairAloneIsCompletedAsBefore) {
  // What a run of an earlier version leaves after its commit: the stages
  // and a marker naming the pair only.
  MemoryEnv env = board();
  std::string plain = env.files["NEWS.BBS"], colour = env.files["NEWS.CLR"];
  env.files["NEWS.BBS.quirel-new"] = "-new plain\r\n";
  env.files["NEWS.CLR.quirel-new"] = "-new colour\r\n";
  env.files[commit_marker_name] = "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n";
  Recovery recovery = Recovery::none;
  Status error = complete_interrupted_replacement(&env, &recovery);
  ASSERT_EQ(recovery, Recovery::completed) << error.reason;
  EXPECT_EQ(env.files["NEWS.BBS"], "-new plain\r\n");
  EXPECT_EQ(env.files["NEWS.CLR"], "-new colour\r\n");
  EXPECT_FALSE(env.files.count(commit_marker_name));
  EXPECT_FALSE(env.files.count("NEWS.BBS.quirel-new"));
  for (const Article& a : articles) EXPECT_TRUE(env.files.count("incoming/" + a.name)) << a.name;
}

// A name the commit marker cannot hold as one line is refused at its turn;
// the others are posted. --check says so beforehand.
TEST(PostFrom, AnArticleWithAControlCharacterInItsNameIsLeftWaiting) {
  MemoryEnv env = board();
  env.files["incoming/LATE\x1B.TXT"] = "Late news\r\nIn few words.\r\n";
  env.modified["incoming/LATE\x1B.TXT"] = 150;
  EXPECT_EQ(run({"--check", "--post-from", "incoming"}, &env), 2) << env.out << env.err;
  EXPECT_NE(env.out.find("\n  refused, left waiting: incoming/LATE?.TXT: a control character in the name\n"),
            std::string::npos)
      << env.out;
  env.out.clear();
  EXPECT_EQ(run(post, &env), 1) << env.err;
  EXPECT_NE(env.err.find("Refused Article Left Waiting: incoming/LATE?.TXT: a control character in the name\n"),
            std::string::npos)
      << env.err;
  EXPECT_TRUE(env.files.count("incoming/LATE\x1B.TXT"));
  EXPECT_EQ(count(env.files["NEWS.BBS"], "Late news"), 0);
  EXPECT_EQ(expect_waiting_or_posted(env, "control character"), std::vector<bool>(articles.size(), true));
}

// A replacement whose clean-up fails keeps its marker, and its working
// copies may be second names of the new newspapers: the next article's run
// would empty them. The run stops after that article, before the next one,
// and the next runs finish it and post the others in order.
TEST(PostFrom, AFailedCleanUpStopsTheRunBeforeTheNextArticle) {
  MemoryEnv env = board();
  FaultEnv fault(&env);
  // The first removal of TEMP.BBS is of a leftover (none is there); the
  // clean-up's removal and its second try fail.
  fault.fail_entry("remove TEMP.BBS", 2, 2);
  EXPECT_EQ(run(post, &fault), 3) << env.err;
  EXPECT_NE(env.err.find("the previous article's replacement is to be finished"), std::string::npos) << env.err;
  EXPECT_TRUE(env.files.count(commit_marker_name));
  EXPECT_EQ(expect_waiting_or_posted(env, "clean-up failed"), (std::vector<bool>{true, false, false}));
  expect_completed_by_the_next_runs(&env, "clean-up failed");
}

// Where the system refuses the article's rename it is copied and removed
// from the incoming folder, which is then synced: a power cut after the
// run brings back no article that is in the newspaper, though the later
// articles' commits have made the removal of its marker durable.
TEST(PostFrom, AnArticleCopiedAndRemovedStaysRemovedAfterAPowerCut) {
  MemoryEnv env = board();
  env.files.make_durable();
  FaultEnv fault(&env);
  fault.fail_entry("rename incoming/MEETING.TXT incoming/posted/MEETING-19910601-1545.TXT", 1, 1000);
  EXPECT_EQ(run(post, &fault), 0) << env.err;
  // The last article's marker may come back: its removal is not synced.
  env.files.power_cut();
  EXPECT_EQ(expect_waiting_or_posted(env, "power cut after the run"), std::vector<bool>(articles.size(), true));
  expect_completed_by_the_next_runs(&env, "power cut after the run");
}

TEST(PostFrom, ARollForwardLeavesANewArticleOfTheSameNameWaiting) {
  // The article was moved before the run was cut off; since then a new one
  // of the same name has come in.
  MemoryEnv env = board();
  env.directories.insert("incoming/posted");
  env.files["incoming/posted/MEETING-19910601-1545.TXT"] = articles[0].bytes();
  env.files["incoming/MEETING.TXT"] = "Second meeting\r\nAnother one.\r\n";
  env.files[commit_marker_name] =
      "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n"
      "incoming/MEETING.TXT\r\nincoming/posted/MEETING-19910601-1545.TXT\r\n";
  Recovery recovery = Recovery::none;
  Status error = complete_interrupted_replacement(&env, &recovery);
  ASSERT_EQ(recovery, Recovery::completed) << error.reason;
  EXPECT_EQ(env.files["incoming/MEETING.TXT"], "Second meeting\r\nAnother one.\r\n");
  EXPECT_EQ(env.files["incoming/posted/MEETING-19910601-1545.TXT"], articles[0].bytes());

  ASSERT_EQ(run(post, &env), 0) << env.err;
  EXPECT_FALSE(env.files.count("incoming/MEETING.TXT"));
  EXPECT_EQ(env.files["incoming/posted/MEETING-19910601-1545-2.TXT"], "Second meeting\r\nAnother one.\r\n");
  EXPECT_EQ(count(env.files["NEWS.BBS"], "\xB9 Second meeting \xCC"), 1);
}

TEST(PostFrom, ANewspaperKeptInTheFolderIsNotTakenForAnArticle) {
  MemoryEnv env;
  env.directories.insert("incoming");
  env.files["QUIREL.CFG"] =
      "incoming/NEWS.TXT\r\nincoming/NEWS.CLR\r\nN\r\nN\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
  env.files["incoming/MEETING.TXT"] = articles[0].bytes();
  env.modified["incoming/MEETING.TXT"] = 100;
  ASSERT_EQ(run(post, &env), 0) << env.err;
  ASSERT_TRUE(env.files.count("incoming/NEWS.TXT"));
  env.files["incoming/SWAP.TXT"] = articles[2].bytes();
  env.modified["incoming/SWAP.TXT"] = 300;
  env.modified["incoming/NEWS.TXT"] = 200;
  env.err.clear();
  EXPECT_EQ(run(post, &env), 1);
  EXPECT_NE(env.err.find("Refused Article Left Waiting: incoming/NEWS.TXT: one of QUIREL's own files"), std::string::npos) << env.err;
  std::string plain = env.files["incoming/NEWS.TXT"];
  EXPECT_EQ(count(plain, "\xB9 " + articles[0].headline + " \xCC"), 1);
  EXPECT_EQ(count(plain, "\xB9 " + articles[2].headline + " \xCC"), 1);
  EXPECT_EQ(count(plain, "\xB9 -\xAF QUIREL"), 0) << "the newspaper was posted as an article";
}

// Articles written a second ago wait for the settle time, all of them in
// one wait; one that a writer holds open is waited for up to a minute and
// then left for a later run.
TEST(PostFrom, YoungArticlesAreWaitedForTogetherAndOneStillWrittenIsLeftAfterAMinute) {
  MemoryEnv env = board();
  const std::int64_t second = 1000000000;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "incoming/YOUNG" + std::to_string(i) + ".TXT";
    env.files[name] = "Young article " + std::to_string(i) + "\r\nJust written.\r\n";
    env.modified[name] = env.file_now - second;
  }
  EXPECT_EQ(run(post, &env), 0) << env.err;
  EXPECT_GE(env.paused_ms, 4000);
  EXPECT_LE(env.paused_ms, 6000) << "the settle time was waited for each article";
  EXPECT_EQ(count(env.files["NEWS.BBS"], "\xB9 Young article "), 40);
  EXPECT_EQ(expect_waiting_or_posted(env, "young"), std::vector<bool>(articles.size(), true));

  env.files["incoming/HELD.TXT"] = "Held open\r\nby its writer.\r\n";
  env.being_written.insert("incoming/HELD.TXT");
  env.files["incoming/READY.TXT"] = "Ready\r\nlong since.\r\n";
  env.paused_ms = 0;
  env.out.clear();
  EXPECT_EQ(run(post, &env), 0) << env.err;
  EXPECT_GE(env.paused_ms, 60000);
  EXPECT_LE(env.paused_ms, 61000);
  EXPECT_NE(env.out.find("Article Still Being Written: incoming/HELD.TXT\n"), std::string::npos) << env.out;
  EXPECT_EQ(count(env.files["NEWS.BBS"], "\xB9 Ready \xCC"), 1);
  EXPECT_EQ(count(env.files["NEWS.BBS"], "Held open"), 0);
  EXPECT_TRUE(env.files.count("incoming/HELD.TXT"));

  // With --settle 0 and nothing held, nothing is waited for.
  env.being_written.clear();
  env.paused_ms = 0;
  env.modified["incoming/HELD.TXT"] = env.file_now;
  EXPECT_EQ(run({"--post-from", "incoming", "--settle", "0"}, &env), 0) << env.err;
  EXPECT_EQ(env.paused_ms, 0);
  EXPECT_EQ(count(env.files["NEWS.BBS"], "\xB9 Held open \xCC"), 1);
}

// A writer that changes the article after the run read it, as the run
// stages the new newspapers: the changed article is not committed. Changed
// once, it settles again and is posted as it then is; changed every time,
// it is left waiting.
class ChangingArticle : public FaultEnv {
 public:
  ChangingArticle(MemoryEnv* memory, int changes) : FaultEnv(memory), memory_(memory), changes_(changes) {}
  // Staging a new newspaper, after the article was read, before the commit.
  Status link(const std::string& from, const std::string& to) override {
    if (changes_ != 0 && memory_->files.count("incoming/MEETING.TXT")) {
      memory_->files["incoming/MEETING.TXT"] += "A line added late.\r\n";
      memory_->modified["incoming/MEETING.TXT"] = memory_->file_now;
      --changes_;
    }
    return FaultEnv::link(from, to);
  }

 private:
  MemoryEnv* memory_;
  int changes_;  // how many times still; -1 for every time
};

TEST(PostFrom, AnArticleChangedBetweenItsReadAndTheCommitIsNotCommitted) {
  for (int changes : {1, -1}) {
    MemoryEnv memory = board();
    for (const Article& a : articles) memory.files.erase("incoming/" + a.name);
    memory.files["incoming/MEETING.TXT"] = articles[0].bytes();
    ChangingArticle env(&memory, changes);
    EXPECT_EQ(run(post, &env), 0) << memory.err;
    const std::string plain = memory.files["NEWS.BBS"];
    if (changes == 1) {
      EXPECT_EQ(count(plain, "\xB9 " + articles[0].headline + " \xCC"), 1);
      EXPECT_NE(plain.find("A line added late."), std::string::npos) << "posted as it was before the change";
      EXPECT_EQ(memory.files["incoming/posted/MEETING-19910601-1545.TXT"],
                articles[0].bytes() + "A line added late.\r\n");
    } else {
      EXPECT_EQ(count(plain, articles[0].headline), 0) << "posted while it kept changing";
      EXPECT_TRUE(memory.files.count("incoming/MEETING.TXT"));
      EXPECT_FALSE(memory.files.count(commit_marker_name));
      EXPECT_NE(memory.out.find("Article Still Being Written: incoming/MEETING.TXT\n"), std::string::npos) << memory.out;
    }
  }
}

// On the screen each message covers the one before: a run that refuses
// articles, and posts others after them, ends with the first refusal and
// its reason on show, as its status 1 tells; a log keeps every line.
TEST(PostFrom, TheScreenEndsOnTheFirstRefusalWithItsReason) {
  for (bool terminal : {true, false}) {
    MemoryEnv env = board();
    env.terminal = terminal;
    const std::string not_text("\0\0\0\0\r\n\0\0\0\0\r\n\0\0\0\0\r\n", 18);
    env.files["incoming/BAD.TXT"] = not_text;
    env.modified["incoming/BAD.TXT"] = 50;
    env.files["incoming/WORSE.TXT"] = not_text;
    env.modified["incoming/WORSE.TXT"] = 60;
    EXPECT_EQ(run(post, &env), 1) << env.err;
    const std::string first = "incoming/BAD.TXT: not text in a form QUIREL knows (NUL bytes in most lines)";
    EXPECT_EQ(count(env.files["NEWS.BBS"], articles[2].headline), 1) << "the articles after the refusals are posted";
    if (!terminal) {
      // Every refusal on its line, once.
      EXPECT_EQ(count(env.err, "Refused Article Left Waiting: " + first + "\n"), 1) << env.err;
      EXPECT_EQ(count(env.err, "Refused Article Left Waiting: incoming/WORSE.TXT: "), 1) << env.err;
      continue;
    }
    const std::size_t last_post = env.out.rfind("Article Moved to Posted Folder");
    const std::size_t refusal = env.out.rfind("<move 13,1>\aRefused Article Left Waiting");
    ASSERT_NE(last_post, std::string::npos) << env.out;
    ASSERT_NE(refusal, std::string::npos) << env.out;
    EXPECT_GT(refusal, last_post) << env.out;
    EXPECT_NE(env.out.find("<move 14,1>" + first, refusal), std::string::npos) << env.out.substr(refusal);
  }
}

// Stopped at any step of a run that posts three articles: the message says
// how many of them it posted (a commit that stands counting, which the next
// run completes), and that the others wait.
TEST(PostFrom, AStopAtAnyStepSaysHowManyArticlesWerePosted) {
  MemoryEnv probe = board();
  FaultEnv clean(&probe);
  ASSERT_EQ(run(post, &clean), 0);
  int stopped = 0;
  for (int n = 1; n <= clean.total(); ++n) {
    MemoryEnv env = board();
    FaultEnv stop(&env);
    stop.stop_at(n, StopRequest::terminate);
    const int status = run(post, &stop);
    stop.bury();
    if (status != 143) continue;
    ++stopped;
    const std::string label = "stop at operation " + std::to_string(n);
    const std::string said = "Run Stopped on Request: asked to stop after posting ";
    const std::size_t at = env.err.find(said);
    // Stopped before it came to the folder, it says so as any run does.
    if (at == std::string::npos) {
      EXPECT_NE(env.err.find("Run Stopped on Request: asked to stop; the newspapers are as they were\n"),
                std::string::npos)
          << label << ": " << env.err;
      for (const Article& a : articles) EXPECT_EQ(count(env.files["NEWS.BBS"], a.headline), 0) << label;
      continue;
    }
    const int claimed = std::atoi(env.err.c_str() + at + said.size());
    EXPECT_NE(env.err.find("; the others wait in incoming\n", at), std::string::npos) << label << ": " << env.err;
    EXPECT_EQ(env.files.count(commit_marker_name) > 0,
              env.err.find(", the last one completed by the next run", at) != std::string::npos)
        << label << ": " << env.err;
    // What the commits put in the newspaper, once a refresh completes one
    // that stands.
    if (env.files.count(commit_marker_name)) {
      ASSERT_EQ(run({}, &env), 0) << label;
    }
    int in_newspaper = 0;
    for (const Article& a : articles) in_newspaper += count(env.files["NEWS.BBS"], "\xB9 " + a.headline + " \xCC");
    EXPECT_EQ(claimed, in_newspaper) << label << ": " << env.err;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(stopped, 10);
}

}  // namespace
}  // namespace quirel::testing

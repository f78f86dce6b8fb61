// The move of a posted article that the system refuses (another volume, a
// file held open, any refusal that lasts): the replacement is completed all
// the same, the article copied and removed where that works, and where it
// does not the run ends with status 3 and says what to do, the marker kept,
// and no later run posts the article again. --check says that a run would
// not succeed while the move cannot be finished.
#include <utility>

#include <gtest/gtest.h>

#include "app/run.h"
#include "pair/own_files.h"
#include "platform/fault_env.h"
#include "platform/memory_env.h"

namespace quirel::testing {
namespace {

const std::string article = "incoming/MEETING.TXT";
const std::string posted = "incoming/posted/MEETING-19910601-1545.TXT";
const std::string bytes = "Club meeting moved\r\nTo Friday.\r\n";

MemoryEnv board() {
  MemoryEnv env;
  env.files["QUIREL.CFG"] = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\nY\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
  env.directories.insert("incoming");
  env.files[article] = bytes;
  return env;
}

int headlines(MemoryEnv& env) {
  const std::string& plain = env.files["NEWS.BBS"];
  int n = 0;
  for (std::size_t at = 0; (at = plain.find("\xB9 Club meeting moved \xCC", at)) != std::string::npos; ++at) ++n;
  return n;
}

struct Case {
  std::string name;
  std::vector<std::string> refused;  // FaultEnv log entries that fail every time
  bool held = false;                 // the article is held open against its removal
  bool finished = true;              // the run finishes the move itself
  std::string says;                  // the end of the reason when it cannot
};

TEST(RefusedMove, TheReplacementIsCompletedAndTheArticleNeverPostedTwice) {
  const std::string rename = "rename " + article + " " + posted;
  const std::vector<Case> cases = {
      {"the rename refused", {rename}, false, true, ""},
      {"the rename and the copy refused",
       {rename, "open " + posted + ".quirel-new"},
       false,
       false,
       "; move it there yourself, or remove it, and run quirel again"},
      {"the rename and the removal refused",
       {rename, "remove " + article},
       false,
       false,
       "; remove it yourself and run quirel again"},
      {"the article held open", {}, true, false, "; remove it yourself and run quirel again"},
  };
  for (const Case& c : cases) {
    MemoryEnv env = board();
    if (c.held) env.held.insert(article);
    FaultEnv fault(&env);
    for (const std::string& entry : c.refused) fault.fail_entry(entry, 1, 1000);
    int status = run({"--post-from", "incoming"}, &fault);
    EXPECT_EQ(headlines(env), 1) << c.name;
    if (c.finished) {
      EXPECT_EQ(status, 0) << c.name << ": " << env.err;
      EXPECT_FALSE(env.files.count(article)) << c.name;
      EXPECT_EQ(env.files[posted], bytes) << c.name;
      EXPECT_FALSE(env.files.count(commit_marker_name)) << c.name;
      EXPECT_FALSE(env.files.count(posted + ".quirel-new")) << c.name;
      continue;
    }
    EXPECT_EQ(status, 3) << c.name << ": " << env.err;
    EXPECT_TRUE(env.err.starts_with("Replacement Committed, Next Run Will Complete It: " + article + ": is in the "
                                    "newspaper"))
        << c.name << ": " << env.err;
    EXPECT_TRUE(env.err.ends_with(c.says + "\n")) << c.name << ": " << env.err;
    EXPECT_TRUE(env.files.count(commit_marker_name)) << c.name;

    // While it lasts, --check says a run would not succeed (the probe sees a
    // held file; the injected refusals it cannot see), and each later run
    // ends with 3 without posting the article again.
    if (c.held) {
      env.out.clear();
      env.err.clear();
      EXPECT_EQ(run({"--check"}, &env), 1) << c.name << ": " << env.out;
      EXPECT_NE(env.out.find("Result: a run now would fail"), std::string::npos) << c.name << ": " << env.out;
      EXPECT_TRUE(env.err.starts_with("Replacement Committed, Next Run Will Complete It: " + article + ": "))
          << c.name << ": " << env.err;
    }
    env.out.clear();
    env.err.clear();
    EXPECT_EQ(run({"--post-from", "incoming"}, &fault), 3) << c.name << ": " << env.err;
    EXPECT_NE(env.out.find("Completing Interrupted Newspaper Replacement"), std::string::npos) << c.name;
    EXPECT_EQ(env.err.find("as they were"), std::string::npos) << c.name << ": " << env.err;
    EXPECT_EQ(headlines(env), 1) << c.name << ": posted again";

    // Once the system lets it, the next run finishes the move, and the
    // article is in the newspaper once.
    env.held.clear();
    env.out.clear();
    env.err.clear();
    EXPECT_EQ(run({"--check"}, &env), 2) << c.name << ": " << env.out << env.err;
    EXPECT_EQ(run({"--post-from", "incoming"}, &env), 0) << c.name << ": " << env.err;
    EXPECT_EQ(headlines(env), 1) << c.name;
    EXPECT_FALSE(env.files.count(article)) << c.name;
    EXPECT_EQ(env.files[posted], bytes) << c.name;
    EXPECT_FALSE(env.files.count(commit_marker_name)) << c.name;
    EXPECT_FALSE(env.files.count(posted + ".quirel-new")) << c.name;
  }
}

// A committed replacement held up by a file another program holds open (a
// newspaper, or a working copy the clean-up must remove): every run ends
// with 3 after "Completing Interrupted Newspaper Replacement", --check says
// a run would fail, and once the file is let go the next run completes it.
TEST(RefusedMove, AHeldFileKeepsACommitPendingAndCheckSaysSo) {
  for (const std::string held : {"NEWS.CLR", "TEMP.BBS"}) {
    MemoryEnv env = board();
    env.files.erase(article);
    env.files["a.txt"] = "Standing article\r\nIt was there before.\r\n";
    ASSERT_EQ(run({"a.txt"}, &env), 0) << env.err;
    env.files["a.txt"] = bytes;
    FaultEnv fault(&env);
    // The run is cut off after its commit, its renames not made.
    fault.fail_entry("rename NEWS.CLR.quirel-new NEWS.CLR", 1, 2);
    ASSERT_EQ(run({"a.txt"}, &fault), 3) << env.err;
    ASSERT_TRUE(env.files.count(commit_marker_name));
    env.held = {held};
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"a.txt"}}) {
      env.out.clear();
      env.err.clear();
      EXPECT_EQ(run(arguments, &env), 3) << held << ": " << env.err;
      EXPECT_TRUE(env.out.ends_with("Completing Interrupted Newspaper Replacement\n")) << held << ": " << env.out;
      EXPECT_TRUE(env.err.starts_with("Replacement Committed, Next Run Will Complete It: " + held + ": "))
          << held << ": " << env.err;
    }
    env.out.clear();
    env.err.clear();
    EXPECT_EQ(run({"--check"}, &env), 1) << held << ": " << env.out;
    EXPECT_TRUE(env.err.starts_with("Replacement Committed, Next Run Will Complete It: " + held + ": "))
        << held << ": " << env.err;
    env.held.clear();
    EXPECT_EQ(run({}, &env), 0) << held << ": " << env.err;
    EXPECT_EQ(headlines(env), 1) << held;
    EXPECT_FALSE(env.files.count(commit_marker_name)) << held;
  }
}

// A first run cut off between its two renames leaves one newspaper and the
// other's stage: --check reads the pair as the run will find it once it has
// completed the replacement, and says a run would succeed.
TEST(RefusedMove, CheckReadsAPendingPairAsTheRunWillFindIt) {
  MemoryEnv env = board();
  env.files.erase(article);
  env.files["a.txt"] = bytes;
  FaultEnv fault(&env);
  fault.fail_entry("rename NEWS.CLR.quirel-new NEWS.CLR", 1, 2);
  ASSERT_EQ(run({"a.txt"}, &fault), 3) << env.err;
  ASSERT_TRUE(env.files.count("NEWS.BBS") && !env.files.count("NEWS.CLR"));
  env.out.clear();
  env.err.clear();
  EXPECT_EQ(run({"--check"}, &env), 2) << env.out << env.err;
  EXPECT_EQ(env.err, "");
  EXPECT_NE(env.out.find("Club meeting moved"), std::string::npos) << env.out;
  EXPECT_TRUE(env.out.ends_with("Result: a run now would succeed, with 1 warning\n")) << env.out;
  EXPECT_EQ(run({}, &env), 0) << env.err;
}

// Killed or cut off at every operation of a run whose article move the
// system keeps refusing: the next runs (the move still refused) finish it,
// and the article is in the newspaper once and in the posted folder once,
// whole, with nothing left beside it.
TEST(RefusedMove, KillAndPowerCutAtEveryOperationOfTheCopy) {
  const std::string refused = "rename " + article + " " + posted;
  MemoryEnv probe = board();
  FaultEnv clean(&probe);
  clean.fail_entry(refused, 1, 1000);
  ASSERT_EQ(run({"--post-from", "incoming"}, &clean), 0) << probe.err;
  int points = 0;
  for (bool power_cut : {false, true}) {
    for (int n = 1; n <= clean.total(); ++n) {
      std::string label = std::string(power_cut ? "power cut" : "kill") + " at operation " + std::to_string(n);
      MemoryEnv env = board();
      FaultEnv crash(&env);
      crash.fail_entry(refused, 1, 1000);
      if (power_cut) crash.model_power_cut(&env);
      crash.crash_at(n);
      run({"--post-from", "incoming"}, &crash);
      ASSERT_TRUE(crash.crashed()) << label;
      crash.bury();
      label += " (" + crash.injected + ")";
      ++points;
      const bool waiting = env.files.count(article) > 0;
      if (!env.files.count(commit_marker_name)) {
        // Without a commit pending the article is waiting and not in the
        // newspaper, or in it and moved.
        EXPECT_EQ(env.files.count("NEWS.BBS") ? headlines(env) : 0, waiting ? 0 : 1) << label;
      }
      for (int next = 0; next < 2; ++next) {
        env.out.clear();
        env.err.clear();
        FaultEnv still(&env);
        still.fail_entry(refused, 1, 1000);
        EXPECT_EQ(run({"--post-from", "incoming"}, &still), 0) << label << ": " << env.err;
      }
      EXPECT_EQ(headlines(env), 1) << label;
      EXPECT_FALSE(env.files.count(article)) << label;
      EXPECT_EQ(env.files[posted], bytes) << label;
      for (const auto& [path, data] : std::as_const(env.files))
        EXPECT_TRUE(path == "QUIREL.CFG" || path == "NEWS.BBS" || path == "NEWS.CLR" || path == posted)
            << label << ": left " << path;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(points, 0);
}

}  // namespace
}  // namespace quirel::testing

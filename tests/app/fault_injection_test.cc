// Every file operation of a whole run, made to fail in turn: once, and from
// there on for good. Whatever fails, the run ends with the right message and
// status, and the configured pair is either exactly as it was or exactly the
// new one; a failure past the commit leaves a marker that the next run
// completes.
#include <cstdio>

#include <gtest/gtest.h>

#include "app/run_scenes.h"
#include "pair/own_files.h"

namespace quirel::testing {
namespace {

int failure_count() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

std::string names_of(const std::vector<Message>& messages) {
  std::string text;
  for (Message m : messages) {
    text += '\'';
    text += message_text(m).text;
    text += "' ";
  }
  return text;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + " ";
  return text;
}

// True when the outcome passed every check.
bool check_outcome(const Scene& scene, MemoryEnv* env, const FaultEnv& fault, int status, bool persistent,
                   const std::string& label) {
  int failures = failure_count();
  Pair now = pair_of(*env, scene);
  if (status == 0) {
    EXPECT_TRUE(now == scene.success) << label << ": exit 0 but the pair is not the new one";
    EXPECT_EQ(env->err, "") << label;
    EXPECT_TRUE(env->out.ends_with("All Done\n")) << label << ": " << env->out;
    if (strays(*env).empty()) return failure_count() == failures;
    // Once the pair is in place, a clean-up that keeps failing leaves its
    // files to the next run.
    EXPECT_TRUE(persistent && (fault.count(Op::remove) > 0 || fault.count(Op::sync_parent) > 0))
        << label << ": a complete run left " << joined(strays(*env));
    expect_recovers(env, scene, label);
    return failure_count() == failures;
  }
  std::optional<ErrorShown> error = error_shown(env->err);
  std::optional<Message> shown;
  if (error) shown = error->message;
  // Only a failure after a commit (this run's own, or an earlier one it
  // completes) ends with 3, and every such failure does: that article is in
  // the newspaper, and posting it again would give it twice.
  EXPECT_EQ(status, shown == Message::replacement_committed ? 3 : 1) << label;
  std::vector<Message> allowed = expected_failures(fault.log);
  EXPECT_TRUE(shown && std::find(allowed.begin(), allowed.end(), *shown) != allowed.end())
      << label << ": shown '" << env->err << "', expected one of " << names_of(allowed);
  // The system's reason reaches the sysop unchanged, behind the file's name.
  if (error) {
    std::string op = fault.injected.substr(0, fault.injected.find(' '));
    std::string reason = ": injected " + op + " failure";
    EXPECT_TRUE(error->detail.ends_with(reason) && error->detail.size() > reason.size())
        << label << ": detail '" << error->detail << "'";
  }
  EXPECT_EQ(env->out.find("All Done"), std::string::npos) << label;
  if (env->files.count(commit_marker_name) == 0) {
    EXPECT_TRUE(now == scene.fallback) << label << ": a failed run changed the newspapers";
    // A remove that keeps failing cannot clean up.
    if (!persistent || fault.count(Op::remove) == 0) {
      std::vector<std::string> left = strays(*env);
      // A replacement that fails keeps the working copies, the new
      // newspapers, in the working directory; the next run recreates them.
      if (shown == Message::unable_replace_newspaper || shown == Message::unable_read_marker)
        std::erase_if(left, [](const std::string& name) { return name == "TEMP.BBS" || name == "TEMP.CLR"; });
      EXPECT_EQ(left, std::vector<std::string>{}) << label << ": a failed run left " << joined(left);
    }
  } else {
    expect_recovers(env, scene, label);
  }
  return failure_count() == failures;
}

struct FaultCounts {
  int points = 0, survived = 0, stopped = 0, pending = 0, once = 0;
};

void fail_every_operation(const Scene& scene, bool links, FaultCounts* counts) {
  MemoryEnv probe = scene.before;
  probe.links = links;
  FaultEnv clean(&probe);
  ASSERT_EQ(run_on(&clean, scene.arguments), 0) << scene.name << ": " << probe.err;
  for (Op op : all_ops) {
    for (bool persistent : {false, true}) {
      for (int n = 1; n <= clean.count(op); ++n) {
        std::string label = scene.name + (links ? ", links work" : ", links fail") + ", " + op_name(op) + " #" +
                            std::to_string(n) + (persistent ? " and every later one" : "") + " fails";
        MemoryEnv env = scene.before;
        env.links = links;
        FaultEnv fault(&env);
        fault.fail(op, n, persistent);
        int status = run_on(&fault, scene.arguments);
        ASSERT_FALSE(fault.injected.empty()) << label << ": the run took another path than the clean one";
        ++counts->points;
        if (!persistent) ++counts->once;
        if (status != 0) ++counts->stopped;
        if (env.files.count(commit_marker_name)) ++counts->pending;
        if (check_outcome(scene, &env, fault, status, persistent, label)) ++counts->survived;
      }
    }
  }
}

TEST(FaultInjection, EveryFailureOfEveryFileOperationKeepsThePairWhole) {
  FaultCounts c;
  for (const Scene& scene : scenes())
    for (bool links : {true, false}) fail_every_operation(scene, links, &c);
  std::printf("fault points injected: %d (%d failing once, %d failing from there on), survived: %d; "
              "%d stopped the run, %d left a commit for the next run to complete\n",
              c.points, c.once, c.points - c.once, c.survived, c.stopped, c.pending);
  EXPECT_EQ(c.survived, c.points);
}

// The failures that a run survives outright: only the clean-up of the lock
// and of files it reads.
TEST(FaultInjection, ASingleFailureOnlyWhereNothingIsAtStakeEndsInAllDone) {
  const Scene& scene = scenes()[0];
  struct Case {
    const char* name;
    Op op;
    std::string detail;  // the operation in the log
  } cases[] = {
      {"closing the article", Op::close, "close article.txt"},
      {"closing the old plain newspaper", Op::close, "close NEWS.BBS"},
      {"removing the lock file", Op::remove, "remove QUIREL.LCK"},
      {"a second name for the working copy", Op::link, "link TEMP.BBS NEWS.BBS.quirel-new"},
  };
  MemoryEnv probe = scene.before;
  FaultEnv clean(&probe);
  run_on(&clean, scene.arguments);
  for (const Case& c : cases) {
    int n = 0, seen = 0;
    for (const std::string& entry : clean.log) {
      if (entry.starts_with(std::string(op_name(c.op)) + " ")) ++seen;
      if (entry == c.detail) n = seen;
    }
    ASSERT_GT(n, 0) << "case: " << c.name;
    MemoryEnv env = scene.before;
    FaultEnv fault(&env);
    fault.fail(c.op, n);
    EXPECT_EQ(run_on(&fault, scene.arguments), 0) << "case: " << c.name << ": " << env.err;
    EXPECT_TRUE(pair_of(env, scene) == scene.success) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace quirel::testing

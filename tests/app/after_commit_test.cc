// The steps after the commit marker is in place, failed one at a time over
// whole runs: each is tried once more at once, so a single failure still
// ends in "All Done" with the new pair; a second failure of the same step
// stops the run with the marker kept, where the pair is not yet in place.
#include <map>

#include <gtest/gtest.h>

#include "app/run_scenes.h"
#include "pair/own_files.h"

namespace quirel::testing {
namespace {

// One operation after a commit, as a clean run logged it.
struct Step {
  std::string entry;
  int occurrence = 0;     // of that entry in the log, counted from 1
  bool clean_up = false;  // step 4, once the pair is in place
  bool recovery = false;  // completing an earlier run's replacement
};

// The operations of a clean run from each commit (the marker renamed into
// place by this run, or read by a run completing an earlier one) to the
// next status message.
std::vector<Step> after_commit(const std::vector<std::string>& log) {
  std::vector<Step> steps;
  std::map<std::string, int> seen;
  bool inside = false, recovery = false, clean_up = false;
  for (const std::string& entry : log) {
    if (entry.starts_with("say ")) {
      inside = false;
      continue;
    }
    ++seen[entry];
    if (inside) {
      clean_up = clean_up || entry.starts_with("remove ");
      steps.push_back({entry, seen[entry], clean_up, recovery});
    }
    if (entry == std::string("rename ") + commit_marker_temp_name + " " + commit_marker_name ||
        entry == std::string("close ") + commit_marker_name) {
      inside = true;
      recovery = entry.starts_with("close ");
      clean_up = false;
    }
  }
  return steps;
}

// True when `err` is `message` with the reason of the injected failure.
bool shows(const std::string& err, Message message) {
  std::optional<ErrorShown> shown = error_shown(err);
  return shown && shown->message == message && shown->detail.find("injected") != std::string::npos;
}

std::string label_of(const Scene& scene, bool links, const Step& step, int times) {
  return scene.name + (links ? ", links work" : ", links fail") + (step.recovery ? ", completing: " : ": ") +
         step.entry + " #" + std::to_string(step.occurrence) + (times == 1 ? " fails once" : " fails twice");
}

// Runs every scene with links working and failing, failing each step after
// the commit `times` times in a row, and hands each outcome to `check`.
template <class Check>
void fail_each_step(int times, Check check) {
  int tried = 0;
  for (const Scene& scene : scenes()) {
    for (bool links : {true, false}) {
      MemoryEnv probe = scene.before;
      probe.links = links;
      FaultEnv clean(&probe);
      ASSERT_EQ(run_on(&clean, scene.arguments), 0) << scene.name;
      for (const Step& step : after_commit(clean.log)) {
        MemoryEnv env = scene.before;
        env.links = links;
        FaultEnv fault(&env);
        fault.fail_entry(step.entry, step.occurrence, times);
        int status = run_on(&fault, scene.arguments);
        std::string label = label_of(scene, links, step, times);
        ASSERT_FALSE(fault.injected.empty()) << label << ": the run took another path than the clean one";
        check(scene, step, &env, status, label);
        ++tried;
      }
    }
  }
  EXPECT_GT(tried, 0);
}

TEST(AfterCommit, ASingleFailureOfAnyStepIsTriedAgainAndTheRunEndsInAllDone) {
  fail_each_step(1, [](const Scene& scene, const Step&, MemoryEnv* env, int status, const std::string& label) {
    EXPECT_EQ(status, 0) << label << ": " << env->err;
    EXPECT_EQ(env->err, "") << label;
    EXPECT_TRUE(env->out.ends_with("All Done\n")) << label << ": " << env->out;
    EXPECT_TRUE(pair_of(*env, scene) == scene.success) << label << ": the pair is not the new one";
    EXPECT_EQ(strays(*env), std::vector<std::string>{}) << label;
  });
}

TEST(AfterCommit, ASecondFailureOfTheSameStepStopsTheRunWithTheMarkerKept) {
  fail_each_step(2, [](const Scene& scene, const Step& step, MemoryEnv* env, int status, const std::string& label) {
    EXPECT_TRUE(env->files.count(commit_marker_name) || step.clean_up) << label << ": the marker is gone";
    if (step.clean_up && !step.recovery) {
      // The pair is in place: the run is done, and leaves the rest to the next.
      EXPECT_EQ(status, 0) << label << ": " << env->err;
      EXPECT_TRUE(env->out.ends_with("All Done\n")) << label << ": " << env->out;
      EXPECT_TRUE(pair_of(*env, scene) == scene.success) << label;
    } else if (!step.recovery) {
      // The run's own replacement is committed: the article is in.
      EXPECT_EQ(status, 3) << label;
      EXPECT_TRUE(shows(env->err, Message::replacement_committed)) << label << ": " << env->err;
      EXPECT_EQ(env->out.find("All Done"), std::string::npos) << label;
    } else {
      // An earlier run's replacement cannot be completed: this run's article
      // is not taken, and the run ends as the earlier one did, with 3 (its
      // article is in), saying first that it was completing it.
      EXPECT_EQ(status, 3) << label;
      EXPECT_TRUE(shows(env->err, Message::replacement_committed)) << label << ": " << env->err;
      EXPECT_TRUE(env->out.ends_with(std::string(message_text(Message::completing_replacement).text) + "\n"))
          << label << ": " << env->out;
    }
    // The next run completes the replacement: this run's new pair (or, when
    // the run was completing an earlier one, that one's), refreshed.
    MemoryEnv next = *env;
    next.out.clear();
    next.err.clear();
    EXPECT_EQ(run_on(&next, {}), 0) << label << ": " << next.err;
    EXPECT_TRUE(pair_of(next, scene) == scene.refreshed[step.recovery ? 0 : 1]) << label << ": after the next run";
    expect_recovers(env, scene, label);
  });
}

}  // namespace
}  // namespace quirel::testing

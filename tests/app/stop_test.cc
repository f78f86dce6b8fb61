// A run asked to stop (Ctrl+C, a service stop) as each of its file
// operations begins, in turn. It ends with 130 or 143 and the stop message,
// the cursor shown again; before its commit the pair is as it was and its
// working copies are gone, after it the next run completes the replacement.
// A stop that comes after the last step is too late to stop anything: the
// run completes.
#include <cstdio>

#include <gtest/gtest.h>

#include "app/run_scenes.h"
#include "pair/own_files.h"
#include "pair/replacement.h"

namespace quirel::testing {
namespace {

TEST(Stop, AtEveryOperationTheRunEndsWholeWithItsStatus) {
  int points = 0, stopped_before = 0, stopped_after = 0, completed = 0;
  for (const Scene& scene : scenes()) {
    MemoryEnv probe = scene.before;
    FaultEnv clean(&probe);
    ASSERT_EQ(run_on(&clean, scene.arguments), 0) << scene.name;
    for (int n = 1; n <= clean.total(); ++n) {
      for (StopRequest request : {StopRequest::interrupt, StopRequest::terminate}) {
        const bool interrupt = request == StopRequest::interrupt;
        std::string label = scene.name + ", " + (interrupt ? "interrupt" : "terminate") + " at operation " +
                            std::to_string(n) + " of " + std::to_string(clean.total());
        MemoryEnv env = scene.before;
        env.terminal = true;
        FaultEnv stopping(&env);
        stopping.stop_at(n, request);
        const int status = run_on(&stopping, scene.arguments);
        ++points;
        // The cursor the banner hid is shown again, whatever the end.
        const std::size_t off = env.out.rfind("<cursor off>"), on = env.out.rfind("<cursor on>");
        EXPECT_TRUE(off != std::string::npos && on != std::string::npos && on > off) << label;
        EXPECT_EQ(env.open_count(), 0u) << label;
        if (status == 0) {
          ++completed;
          EXPECT_TRUE(pair_of(env, scene) == scene.success) << label;
          EXPECT_EQ(strays(env), std::vector<std::string>{}) << label;
          continue;
        }
        ASSERT_EQ(status, interrupt ? 130 : 143) << label << "\n" << env.err;
        EXPECT_NE(env.out.find("Run Stopped on Request"), std::string::npos) << label;
        if (env.files.count(commit_marker_name)) {
          ++stopped_after;
          // The stop is told from what the run knows: one stopped before it
          // looked for an earlier run's commit (the first thing it does once
          // it holds the lock) changed nothing, and says so; the next run
          // completes that commit all the same.
          bool locked = false, looked = false;
          for (const std::string& entry : stopping.log) {
            if (entry.starts_with("lock ")) locked = true;
            if (locked && entry.find(commit_marker_name) != std::string::npos) looked = true;
          }
          EXPECT_NE(env.out.find(looked ? "the next run completes the replacement" : "the newspapers are as they were"),
                    std::string::npos)
              << label << "\n" << env.out;
          env.terminal = false;
          expect_recovers(&env, scene, label);
        } else {
          ++stopped_before;
          EXPECT_TRUE(pair_of(env, scene) == scene.fallback) << label << ": the pair is not the old one";
          EXPECT_EQ(strays(env), std::vector<std::string>{}) << label << ": working copies or stages left";
          EXPECT_FALSE(env.files.count(lock_file_name)) << label;
        }
      }
    }
  }
  std::printf("stop points: %d; %d stopped before the commit, %d after it, %d too late to stop the run\n", points,
              stopped_before, stopped_after, completed);
  EXPECT_GT(stopped_before, 0);
  EXPECT_GT(completed, 0);
}

TEST(Stop, ALogSaysTheRunStoppedAndWhy) {
  const Scene& scene = scenes()[0];
  int at = operation_number(scene, "read NEWS.BBS");
  ASSERT_GT(at, 0);
  MemoryEnv env = scene.before;
  FaultEnv stopping(&env);
  stopping.stop_at(at, StopRequest::terminate);
  EXPECT_EQ(run_on(&stopping, scene.arguments), 143);
  EXPECT_EQ(env.err, "Run Stopped on Request: asked to stop; the newspapers are as they were\n");
}

}  // namespace
}  // namespace quirel::testing

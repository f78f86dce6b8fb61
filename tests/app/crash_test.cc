// A run stopped dead at each of its file operations in turn, as by a kill
// (the files stay as they stand) or a power cut (what was never made durable
// is lost). The pair as it stands is old or new unless a commit is pending;
// one run after it completes or discards the interrupted work, leaves the
// pair whole and nothing stray, and the run after that succeeds.
#include <cstdio>

#include <gtest/gtest.h>

#include "app/run_scenes.h"
#include "e2e/harness.h"
#include "pair/own_files.h"

namespace quirel::testing {
namespace {

struct CrashCounts {
  int points = 0, power_cuts = 0, linked = 0, pending = 0;
};

// Stops a run of `scene` at each of its file operations in turn, by a kill
// and by a power cut, and checks what the next runs make of it.
void crash_at_every_operation(const Scene& scene, bool links, CrashCounts* counts) {
  MemoryEnv probe = scene.before;
  probe.links = links;
  FaultEnv clean(&probe);
  ASSERT_EQ(run_on(&clean, scene.arguments), 0) << scene.name;
  for (bool power_cut : {false, true}) {
    for (int n = 1; n <= clean.total(); ++n) {
      std::string label = scene.name + (links ? ", links work" : ", links fail") + ", " +
                          (power_cut ? "power cut" : "kill") + " at operation " + std::to_string(n) + " of " +
                          std::to_string(clean.total());
      MemoryEnv env = scene.before;
      env.links = links;
      FaultEnv crash(&env);
      if (power_cut) crash.model_power_cut(&env);
      crash.crash_at(n);
      run_on(&crash, scene.arguments);
      ASSERT_TRUE(crash.crashed()) << label;
      crash.bury();
      ++counts->points;
      if (power_cut) ++counts->power_cuts;
      if (links) ++counts->linked;
      label += " (" + crash.injected + ")";
      if (env.files.count(commit_marker_name)) {
        ++counts->pending;
      } else {
        Pair standing = pair_of(env, scene);
        EXPECT_TRUE(standing == scene.fallback || standing == scene.success)
            << label << ": without a commit marker the pair is neither the old nor the new one";
        // Nor is a working copy left as a second name of a newspaper, which
        // whatever writes that name next (another tool, an older quirel)
        // would write through into the newspaper.
        for (const char* working : {working_plain_name, working_colour_name})
          for (const std::string& newspaper : {scene.plain_path, scene.colour_path})
            EXPECT_TRUE(!env.files.count(working) || env.files.file_of(working) != env.files.file_of(newspaper))
                << label << ": without a commit marker " << working << " is a second name of " << newspaper;
      }
      expect_recovers(&env, scene, label);
    }
  }
}

// Every scene runs twice: where links work, so that each stage is a second
// name of its working copy and shares its unsynced bytes, and where they
// fail (FAT, another volume), so that each stage is a copy.
TEST(Crash, AtEveryOperationTheNextRunLeavesThePairWhole) {
  CrashCounts counts;
  for (const Scene& scene : scenes())
    for (bool links : {true, false}) crash_at_every_operation(scene, links, &counts);
  std::printf("crash points: %d (%d kills, %d power cuts; %d with links working), %d left a commit for the next "
              "run to complete\n",
              counts.points, counts.points - counts.power_cuts, counts.power_cuts, counts.linked, counts.pending);
}

TEST(Crash, KillBetweenTheTwoRenamesIsCompletedByTheNextRun) {
  const Scene& scene = scenes()[0];
  int at = operation_number(scene, "rename NEWS.CLR.quirel-new NEWS.CLR");
  ASSERT_GT(at, 0);

  MemoryEnv env = scene.before;
  FaultEnv crash(&env);
  crash.crash_at(at);
  run_on(&crash, scene.arguments);
  crash.bury();
  EXPECT_TRUE(env.files["NEWS.BBS"] == *scene.success.plain) << "the plain newspaper is not yet the new one";
  EXPECT_TRUE(env.files["NEWS.CLR"] == *scene.fallback.colour) << "the colour newspaper is not still the old one";
  ASSERT_TRUE(env.files.count(commit_marker_name));

  env.out.clear();
  EXPECT_EQ(run_on(&env, {}), 0) << env.err;
  EXPECT_NE(env.out.find("Completing Interrupted Newspaper Replacement\n"), std::string::npos) << env.out;
  EXPECT_TRUE(pair_of(env, scene) == scene.refreshed[1]);
  e2e::expect_pair_in_step(env.files["NEWS.BBS"], env.files["NEWS.CLR"]);
  EXPECT_EQ(strays(env), std::vector<std::string>{});
}

}  // namespace
}  // namespace quirel::testing

// Whole runs on an in-memory working directory, for the fault and crash
// tests: a few starting states, what a complete run makes of each, and the
// checks every outcome must pass.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "platform/fault_env.h"
#include "platform/memory_env.h"

namespace quirel::testing {

// The configured newspapers as they stand; absent ones are nullopt.
struct Pair {
  std::optional<std::string> plain, colour;
  bool operator==(const Pair&) const = default;
};

struct Scene {
  std::string name;
  std::string plain_path, colour_path;
  MemoryEnv before;                     // the working directory at the start
  std::vector<std::string> arguments;   // of the run under test
  Pair success;                         // after a complete run
  Pair fallback;                        // the last complete pair before the run
  std::vector<Pair> refreshed;          // after a run without article on either
};

// The starting states: an article on a large old newspaper, the same with
// the newspapers in a subdirectory or in two directories, a first run, a run
// without article, and a run that finds a replacement interrupted between
// its two renames; an article withdrawn and one corrected; a pair repaired.
const std::vector<Scene>& scenes();

Pair pair_of(const MemoryEnv& env, const Scene& scene);

// The files a run keeps only while it works: working copies, stages, the
// commit marker and its temporary name.
std::vector<std::string> strays(const MemoryEnv& env);

// Runs quirel::run on `env` (copied from a scene's state) with `arguments`.
int run_on(Env* env, const std::vector<std::string>& arguments);

// The number of the operation logged as `entry` in a clean run of `scene`
// (as FaultEnv counts them for crash_at and stop_at); 0 when there is none.
int operation_number(const Scene& scene, const std::string& entry);

// The messages a run may stop with when the operations marked '!' in a
// FaultEnv log fail, each by what it was and the step the run was at.
std::vector<Message> expected_failures(const std::vector<std::string>& log);

// The one error line in `err`, "message: detail", split; none unless `err`
// is exactly one such line.
struct ErrorShown {
  Message message;
  std::string detail;
};
std::optional<ErrorShown> error_shown(const std::string& err);

// Checks the state a run left that stopped with the commit marker in place
// (a failure past the commit, or a crash): a run without article completes
// the replacement, leaves one of the scene's refreshed pairs and nothing
// stray, and the run after it succeeds. `label` names the case.
void expect_recovers(MemoryEnv* env, const Scene& scene, const std::string& label);

}  // namespace quirel::testing

// The run's log (--log FILE) over whole runs in memory: it holds the lines a
// run writes off a terminal, on a terminal too, each once, after the date
// and time; and a log that cannot be opened or written leaves the run's
// newspapers and exit status exactly as a run without a log leaves them.
#include "app/run_log.h"

#include <gtest/gtest.h>

#include "app/run_scenes.h"

namespace quirel::testing {
namespace {

std::vector<std::string> with_log(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--log", "q.log"});
  return arguments;
}

TEST(RunLog, HoldsTheSameStampedLinesOnATerminalAndOffIt) {
  for (const Scene& scene : scenes()) {
    for (const std::vector<std::string>& arguments : {scene.arguments, std::vector<std::string>{"missing.txt"}}) {
      std::string logs[2];
      for (bool terminal : {false, true}) {
        MemoryEnv env = scene.before;
        env.terminal = terminal;
        run_on(&env, with_log(arguments));
        logs[terminal] = env.files["q.log"];
      }
      EXPECT_EQ(logs[true], logs[false]) << scene.name;
      ASSERT_FALSE(logs[false].empty()) << scene.name;
      std::size_t lines = 0;
      for (std::size_t at = 0; at < logs[false].size(); at = logs[false].find('\n', at) + 1, ++lines)
        EXPECT_EQ(logs[false].compare(at, 20, "1991-06-01 15:45:00 "), 0) << scene.name << ": " << logs[false];
      EXPECT_GE(lines, 3u) << scene.name;
    }
  }
  // An error is logged once, with its detail.
  MemoryEnv env = scenes().front().before;
  env.terminal = true;
  EXPECT_EQ(run_on(&env, with_log({"missing.txt"})), 1);
  const std::string log = env.files["q.log"];
  EXPECT_NE(log.find(" Unable to Read New Article: missing.txt: "), std::string::npos) << log;
  EXPECT_EQ(log.find(" Unable to Read New Article\n"), std::string::npos) << log;
}

TEST(RunLog, ALogThatFailsChangesNeitherTheNewspapersNorTheStatus) {
  struct Fault {
    const char* name;
    std::string entry;  // the operation that fails, and from which occurrence
    int from;
  } faults[] = {{"the open", "open q.log", 1}, {"the first line", "write q.log", 1}, {"a later line", "write q.log", 4}};
  for (const Scene& scene : scenes()) {
    MemoryEnv plain = scene.before;
    const int status = run_on(&plain, scene.arguments);
    for (const Fault& f : faults) {
      MemoryEnv memory = scene.before;
      FaultEnv env(&memory);
      env.fail_entry(f.entry, f.from, 1000);
      const std::string label = scene.name + ", failing " + f.name;
      EXPECT_EQ(run_on(&env, with_log(scene.arguments)), status) << label;
      EXPECT_EQ(pair_of(memory, scene), pair_of(plain, scene)) << label;
      EXPECT_TRUE(strays(memory).empty()) << label;
      EXPECT_TRUE(memory.err.ends_with("Unable to Write Log File: q.log: injected " +
                                       std::string(f.entry.substr(0, f.entry.find(' '))) + " failure\n"))
          << label << ": " << memory.err;
      // The log was let go of; nothing is left open but what the run keeps.
      EXPECT_EQ(memory.open_count(), plain.open_count()) << label;
    }
    // A log that names a newspaper (on a first run: one that is not there
    // yet) or one of QUIREL's own files is never opened.
    for (const std::string& log : {scene.plain_path, scene.colour_path, std::string("QUIREL.CMT")}) {
      MemoryEnv env = scene.before;
      std::vector<std::string> arguments = scene.arguments;
      arguments.insert(arguments.begin(), {"--log", log});
      EXPECT_EQ(run_on(&env, arguments), status) << scene.name << ", log " << log;
      EXPECT_EQ(pair_of(env, scene), pair_of(plain, scene)) << scene.name << ", log " << log;
      EXPECT_TRUE(strays(env).empty()) << scene.name << ", log " << log;
      EXPECT_NE(env.err.find("Unable to Write Log File: " + log + ": is "), std::string::npos) << env.err;
    }
  }
}

}  // namespace
}  // namespace quirel::testing

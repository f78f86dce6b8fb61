// What a run tells the sysop besides its status messages: the warnings of
// QUIREL.CFG in a log, ahead of everything else, and never on the screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run.h"
#include "pair/own_files.h"
#include "platform/memory_env.h"

namespace quirel {
namespace {

// A console whose standard output and error go to one log, as in a cron
// mail or `quirel >>log 2>&1`.
class OneLogEnv : public testing::MemoryEnv {
 public:
  void console_write(std::string_view text) override {
    MemoryEnv::console_write(text);
    both.append(text);
  }
  void console_write_error(std::string_view text) override {
    MemoryEnv::console_write_error(text);
    both.append(text);
  }
  std::string both;
};

const std::string slipped_config =
    "NEWS.BBS\r\nNEWS.CLR\r\nYes\r\nN\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14 days\r\n";
const std::string clean_config = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\nN\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
const std::string warnings =
    "QUIREL.CFG line 3: \"Yes\" is read as off: a flag is on only as Y or y\n"
    "QUIREL.CFG line 13: \"14 days\" is read as 14\n";

TEST(RunDiagnostics, ConfigurationWarningsComeFirstInALogAndChangeNothing) {
  OneLogEnv slipped, clean;
  slipped.files[config_file_name] = slipped_config;
  clean.files[config_file_name] = clean_config;
  EXPECT_EQ(run({}, &slipped), 0) << slipped.err;
  EXPECT_EQ(run({}, &clean), 0) << clean.err;
  EXPECT_EQ(slipped.err, warnings);
  std::size_t first_message = slipped.both.find("Processing Configuration Information\n");
  ASSERT_NE(first_message, std::string::npos);
  EXPECT_EQ(slipped.both.substr(first_message), clean.both.substr(clean.both.find("Processing Configuration")));
  EXPECT_NE(slipped.both.substr(0, first_message).find(warnings), std::string::npos) << slipped.both;
  EXPECT_EQ(slipped.files["NEWS.BBS"], clean.files["NEWS.BBS"]);
  EXPECT_EQ(slipped.files["NEWS.CLR"], clean.files["NEWS.CLR"]);
}

TEST(RunDiagnostics, TheScreenShowsNoConfigurationWarning) {
  OneLogEnv slipped, clean;
  for (OneLogEnv* env : {&slipped, &clean}) env->terminal = true;
  slipped.files[config_file_name] = slipped_config;
  clean.files[config_file_name] = clean_config;
  EXPECT_EQ(run({}, &slipped), 0);
  EXPECT_EQ(run({}, &clean), 0);
  EXPECT_EQ(slipped.err, "");
  EXPECT_EQ(slipped.out, clean.out);
}

// --check only looks: no file made, moved, removed or synced, and no lock;
// whether a newspaper's folder takes a second name it asks by a probe that
// leaves nothing.
TEST(RunDiagnostics, CheckOnlyLooksAndTellsAVolumeOfItsOwn) {
  testing::MemoryEnv env;
  env.directories = {"usb"};
  env.volumes["usb"] = "usb stick";
  env.files[config_file_name] = "NEWS.BBS\r\nusb/NEWS.CLR\r\nN\r\nN\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
  ASSERT_EQ(run({}, &env), 0) << env.err;
  testing::MemoryFiles before = env.files;
  env.log.clear();
  env.out.clear();
  EXPECT_EQ(run({"--check"}, &env), 0) << env.out << env.err;
  EXPECT_TRUE(env.files == before);
  EXPECT_EQ(env.files.count(lock_file_name), 0u);
  for (const std::string& entry : env.log)
    EXPECT_TRUE(entry.starts_with("open ") || entry.starts_with("probe_link ") || entry.starts_with("check "))
        << "--check did " << entry;
  EXPECT_NE(env.out.find("  plain   NEWS.BBS: exists; on the working directory's volume: replaced by link and rename\n"),
            std::string::npos)
      << env.out;
  EXPECT_NE(env.out.find("  colour  usb/NEWS.CLR: exists; on another volume than the working directory: replaced by "
                         "copy and rename\n"),
            std::string::npos)
      << env.out;
  EXPECT_EQ(env.open_count(), 0u) << "--check left a file open";

  // A volume that gives no second names (FAT) is told by the probe.
  env.links = false;
  env.out.clear();
  EXPECT_EQ(run({"--check"}, &env), 0) << env.out << env.err;
  EXPECT_NE(env.out.find("  plain   NEWS.BBS: exists; on the working directory's volume, which refuses a second name "
                         "(Links not supported): replaced by copy and rename\n"),
            std::string::npos)
      << env.out;

  // A folder that takes no new file fails the run that stages or builds there.
  for (auto [folder, says] : {std::pair{"usb", "Unable to Replace Newspaper Files: usb/NEWS.CLR: Permission denied\n"},
                              std::pair{"", "Unable to Replace Newspaper Files: NEWS.BBS: Permission denied\n"}}) {
    env.read_only = {folder};
    env.out.clear();
    env.err.clear();
    EXPECT_EQ(run({"--check"}, &env), 1) << env.out << env.err;
    EXPECT_EQ(env.err, says);
    EXPECT_TRUE(env.out.ends_with("Result: a run now would fail\n")) << env.out;
  }
}

}  // namespace
}  // namespace quirel

// Real faults on real files: leftovers that point at /dev/full, a disk that
// fills up, a configured directory that is missing, a newspaper replaced by a
// directory, a newspaper or article that cannot be read or never ends, and a
// run killed between its two renames. None of them may change the
// newspapers unless the whole new pair is put in place.
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

#include "app/run.h"
#include "e2e/harness.h"
#include "platform/fault_env.h"

namespace quirel::e2e {
namespace {

std::string long_article(const std::string& headline, int lines) {
  std::string text = headline + "\r\n";
  for (int i = 0; i < lines; ++i) text += "Line " + std::to_string(i) + " of " + headline + ", a line of the body.\r\n";
  return text;
}

bool is_stray(const std::string& name) {
  return name == "TEMP.BBS" || name == "TEMP.CLR" || name == "QUIREL.CMT" || name == "QUIREL.CM~" ||
         name.ends_with(".quirel-new");
}

std::vector<std::string> strays_in(const Sandbox& box) {
  std::vector<std::string> found;
  for (const std::string& name : box.names())
    if (is_stray(name)) found.push_back(name);
  return found;
}

std::string slurp(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
    std::fclose(f);
  }
  return bytes;
}

class E2EFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    box.write("QUIREL.CFG", config.text());
    box.write("old.txt", long_article("Standing article", 30));
    ASSERT_EQ(run_quirel(box.dir(), {"old.txt"}).status, 0);
    old_plain = box.read("NEWS.BBS");
    old_colour = box.read("NEWS.CLR");
    box.write("a.txt", long_article("New article", 5));
  }
  void expect_old_pair() {
    EXPECT_TRUE(box.read("NEWS.BBS") == old_plain) << "the plain newspaper changed";
    EXPECT_TRUE(box.read("NEWS.CLR") == old_colour) << "the colour newspaper changed";
  }
  void expect_new_pair() {
    std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
    EXPECT_NE(plain.find("New article"), std::string::npos);
    EXPECT_TRUE(plain.ends_with(old_plain.substr(old_plain.find("\r\n\r\n\r\n") + 6))) << "old articles lost";
    expect_pair_in_step(plain, colour);
  }

  Sandbox box;
  ConfigLines config;
  std::string old_plain, old_colour;
};

TEST_F(E2EFailure, LeftoverStagesThatPointAtDevFullAreReplacedNotWrittenThrough) {
  if (windows_binary()) GTEST_SKIP() << "symbolic links to devices are not what a Windows directory holds";
  for (const char* name : {"NEWS.BBS.quirel-new", "NEWS.CLR.quirel-new", "QUIREL.CM~"})
    ASSERT_EQ(symlink("/dev/full", box.path(name).c_str()), 0) << name;
  Result r = run_quirel(box.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_new_pair();
  EXPECT_EQ(strays_in(box), std::vector<std::string>{});
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(E2EFailure, AFullDiskLeavesTheOldPairAndNoWorkingCopy) {
  if (windows_binary()) GTEST_SKIP() << "the small volume is a Linux mount";
  struct Case {
    const char* name;
    bool working_directory_on_it;  // else only the newspapers are
    std::string message;
    std::string file;  // named in the error line
  } cases[] = {
      {"the working directory's disk is full", true, "Unable to Write Newspaper Files", "TEMP.BBS"},
      {"the newspapers' disk is full (the stages are copies)", false, "Unable to Replace Newspaper Files",
       "small/NEWS.BBS"},
  };
  // About 70 KB a newspaper: the old pair fits, a second copy of it does not.
  Sandbox maker;
  maker.write("QUIREL.CFG", ConfigLines().text());
  maker.write("big.txt", long_article("Big", 1800));
  ASSERT_EQ(run_quirel(maker.dir(), {"big.txt"}).status, 0);
  for (const Case& c : cases) {
    Sandbox outer;
    SmallVolume volume(outer.path("small"), "192k");
    if (!volume.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    std::string work = c.working_directory_on_it ? outer.path("small") : outer.dir();
    std::string news = outer.path("small");
    ConfigLines lines;
    if (!c.working_directory_on_it) {
      lines.plain_path = "small/NEWS.BBS";
      lines.colour_path = "small/NEWS.CLR";
    }
    std::string setup = "printf '%s' '" + lines.text() + "' > " + work + "/QUIREL.CFG && cp " + box.path("a.txt") +
                        " " + work + "/a.txt && cp " + maker.path("NEWS.BBS") + " " + maker.path("NEWS.CLR") + " " +
                        news + "/";
    ASSERT_EQ(std::system(setup.c_str()), 0) << "case: " << c.name << ": the old pair does not fit";
    std::string before_plain = slurp(news + "/NEWS.BBS"), before_colour = slurp(news + "/NEWS.CLR");
    ASSERT_GT(before_plain.size(), 60000u);
    Result r = run_quirel(work, {"a.txt"});
    EXPECT_EQ(r.status, 1) << "case: " << c.name;
    EXPECT_TRUE(is_error_line(r.err, c.message, c.file, "No space left on device")) << "case: " << c.name;
    EXPECT_TRUE(slurp(news + "/NEWS.BBS") == before_plain) << "case: " << c.name;
    EXPECT_TRUE(slurp(news + "/NEWS.CLR") == before_colour) << "case: " << c.name;
    // A replacement that fails keeps the working copies (the new
    // newspapers); a failed write removes them.
    bool kept = c.message == "Unable to Replace Newspaper Files";
    for (const std::string& dir : {work, news})
      for (const std::string name : {"TEMP.BBS", "TEMP.CLR", "NEWS.BBS.quirel-new", "NEWS.CLR.quirel-new",
                                     "QUIREL.CMT", "QUIREL.CM~"}) {
        struct stat st;
        bool there = lstat((dir + "/" + name).c_str(), &st) == 0;
        bool expected = kept && dir == work && name.starts_with("TEMP.");
        EXPECT_EQ(there, expected) << "case: " << c.name << ": " << dir << "/" << name;
      }
  }
}

TEST_F(E2EFailure, AMissingDirectoryForOneNewspaperPutsNeitherInPlace) {
  Sandbox first;  // a first run: neither newspaper exists yet
  ConfigLines lines;
  lines.colour_path = "missing/NEWS.CLR";
  first.write("QUIREL.CFG", lines.text());
  first.write("a.txt", long_article("New article", 5));
  Result r = run_quirel(first.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(is_error_line(r.err, "Unable to Replace Newspaper Files", "missing/NEWS.CLR", "No such file or directory"));
  EXPECT_EQ(first.names(), (std::vector<std::string>{"QUIREL.CFG", "TEMP.BBS", "TEMP.CLR", "a.txt"}));
}

TEST_F(E2EFailure, ANewspaperReplacedByADirectoryIsLeftAloneWithItsPartner) {
  for (const std::string name : {"NEWS.BBS", "NEWS.CLR"}) {
    const std::string& partner = name == "NEWS.BBS" ? old_colour : old_plain;
    const std::string partner_name = name == "NEWS.BBS" ? "NEWS.CLR" : "NEWS.BBS";
    box.write(partner_name, partner);
    std::remove(box.path(name).c_str());
    box.make_dir(name);
    box.write(name + "/inside.txt", "kept");
    Result r = run_quirel(box.dir(), {"a.txt"});
    EXPECT_EQ(r.status, 1) << "case: " << name;
    EXPECT_TRUE(is_error_line(r.err, "Unable to Read Old Newspaper", name, "Is a directory")) << "case: " << name;
    EXPECT_TRUE(box.read(partner_name) == partner) << "case: " << name;
    EXPECT_EQ(box.read(name + "/inside.txt"), "kept") << "case: " << name;
    EXPECT_EQ(strays_in(box), std::vector<std::string>{}) << "case: " << name;
    std::remove(box.path(name + "/inside.txt").c_str());
    rmdir(box.path(name).c_str());
  }
}

// Permissions do not stop root, so the read errors come from files that
// fail every read (/proc/self/mem of the reading process at offset 0), the
// endless input from /dev/zero, and the input that never comes from a FIFO.
TEST_F(E2EFailure, InputThatCannotBeReadOrNeverEndsStopsTheRunWithTheOldPair) {
  struct stat st;
  if (stat("/proc/self/mem", &st) != 0) GTEST_SKIP() << "no /proc/self/mem here";
  struct Case {
    const char* name;
    std::string link;     // the path made a link
    std::string target;   // what it points at
    std::string article;  // the run's argument
    std::string message;
    std::string reason;
  } cases[] = {
      {"old plain newspaper fails every read", "NEWS.BBS", "/proc/self/mem", "a.txt", "Unable to Read Old Newspaper",
       "Input/output error"},
      {"old colour newspaper fails every read", "NEWS.CLR", "/proc/self/mem", "a.txt", "Unable to Read Old Newspaper",
       "Input/output error"},
      {"article fails every read", "b.txt", "/proc/self/mem", "b.txt", "Unable to Read New Article",
       "Input/output error"},
      {"old plain newspaper never ends", "NEWS.BBS", "/dev/zero", "a.txt", "Unable to Read Old Newspaper",
       "Is a device, not a file"},
      {"article never ends", "b.txt", "/dev/zero", "b.txt", "Unable to Read New Article", "Is a device, not a file"},
      // Opening a FIFO no one writes to waits, and the run would hold its
      // lock against every later run for as long.
      {"old colour newspaper is a FIFO", "NEWS.CLR", box.path("news.fifo"), "a.txt", "Unable to Read Old Newspaper",
       "a FIFO or pipe, not a file"},
  };
  ASSERT_EQ(mkfifo(box.path("news.fifo").c_str(), 0644), 0);
  Launch bounded;
  bounded.time_limit = 20;
  for (const Case& c : cases) {
    box.write("NEWS.BBS", old_plain);
    box.write("NEWS.CLR", old_colour);
    std::remove(box.path(c.link).c_str());
    ASSERT_EQ(symlink(c.target.c_str(), box.path(c.link).c_str()), 0);
    Result r = run_quirel(box.dir(), {c.article}, bounded);
    EXPECT_EQ(r.status, 1) << "case: " << c.name << (r.status == 128 + SIGALRM ? " (the run never ended)" : "");
    // A newspaper is named as QUIREL.CFG writes it, never where its link
    // leads, and the article as given.
    EXPECT_TRUE(is_error_line(r.err, c.message, c.link, c.reason)) << "case: " << c.name;
    struct stat link_st;
    EXPECT_EQ(lstat(box.path(c.link).c_str(), &link_st), 0);
    EXPECT_TRUE(S_ISLNK(link_st.st_mode)) << "case: " << c.name << ": the link was replaced";
    if (c.link != "NEWS.BBS") {
      EXPECT_TRUE(box.read("NEWS.BBS") == old_plain) << "case: " << c.name;
    }
    if (c.link != "NEWS.CLR") {
      EXPECT_TRUE(box.read("NEWS.CLR") == old_colour) << "case: " << c.name;
    }
    EXPECT_EQ(strays_in(box), std::vector<std::string>{}) << "case: " << c.name;
    std::remove(box.path(c.link).c_str());
  }
}

// A newspaper that refuses to be replaced until released: an immutable file,
// which stops root too (under wine the rename is refused as on Windows for a
// file that a caller holds open).
class Pinned {
 public:
  explicit Pinned(const std::string& path) : path_(path) { pinned_ = set_immutable(true); }
  ~Pinned() { release(); }
  bool pinned() const { return pinned_; }
  void release() {
    if (pinned_) set_immutable(false);
    pinned_ = false;
  }

 private:
  bool set_immutable(bool on) {
    int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }
  std::string path_;
  bool pinned_ = false;
};

// Once the marker is written the article is in the newspaper: a failure
// after it must not tell the caller to post it again.
TEST_F(E2EFailure, AFailureAfterTheCommitEndsWithStatusThreeAndTheNextRunCompletesIt) {
  Pinned colour(box.path("NEWS.CLR"));
  if (!colour.pinned()) GTEST_SKIP() << "cannot make a file immutable here (needs root and a file system that can)";
  Result r = run_quirel(box.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(is_error_line(r.err, "Replacement Committed, Next Run Will Complete It", "NEWS.CLR",
                            "Operation not permitted"));
  EXPECT_EQ(r.out.find("All Done"), std::string::npos);
  EXPECT_NE(box.read("NEWS.BBS").find("New article"), std::string::npos) << "the plain newspaper is not yet new";
  EXPECT_TRUE(box.read("NEWS.CLR") == old_colour);
  EXPECT_TRUE(box.exists("QUIREL.CMT"));
  colour.release();

  Result next = run_quirel(box.dir(), {});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.out.find("Completing Interrupted Newspaper Replacement\n"), std::string::npos) << next.out;
  expect_new_pair();
  EXPECT_EQ(strays_in(box), std::vector<std::string>{});
}

// A newspaper behind a link that cannot be replaced yet is named as
// QUIREL.CFG writes it, by the run that commits and by the next one, which
// cannot complete the replacement either.
TEST_F(E2EFailure, ALinkedNewspaperThatCannotBeReplacedIsNamedAsConfigured) {
  if (windows_binary()) GTEST_SKIP() << "wine shows a Unix symbolic link as a plain file";
  box.make_dir("display");
  ASSERT_EQ(rename(box.path("NEWS.CLR").c_str(), box.path("display/NEWS.CLR").c_str()), 0);
  ASSERT_EQ(symlink("display/NEWS.CLR", box.path("NEWS.CLR").c_str()), 0);
  Pinned colour(box.path("display/NEWS.CLR"));
  if (!colour.pinned()) GTEST_SKIP() << "cannot make a file immutable here (needs root and a file system that can)";
  Result r = run_quirel(box.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(is_error_line(r.err, "Replacement Committed, Next Run Will Complete It", "NEWS.CLR",
                            "Operation not permitted"));
  Result held = run_quirel(box.dir(), {});
  EXPECT_NE(held.status, 0);
  EXPECT_NE(held.err.find(": NEWS.CLR: Operation not permitted\n"), std::string::npos) << held.err;
  EXPECT_EQ(held.err.find("display/"), std::string::npos) << held.err;
  colour.release();
  Result next = run_quirel(box.dir(), {});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(box.read("display/NEWS.CLR").find("New article"), std::string::npos);
}

// A marker that cannot be read is not guessed at: the run names it and
// touches nothing, and removing it (the old pair is then kept) lets the next
// run work.
TEST_F(E2EFailure, ADamagedCommitMarkerStopsTheRunAndNamesTheMarker) {
  const std::string whole = "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n";
  struct Case {
    const char* name;
    std::string marker;
  } cases[] = {
      {"empty", ""},
      {"cut short in its last line", whole.substr(0, whole.size() - 4)},
      {"cut short after its third line", whole.substr(0, whole.find("NEWS.CLR\r\n"))},
      {"a stage that is not its newspaper's", "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.BBS.quirel-new\r\nNEWS.CLR\r\n"},
  };
  for (const Case& c : cases) {
    box.write("QUIREL.CMT", c.marker);
    box.write("NEWS.CLR.quirel-new", "a stage");
    Result r = run_quirel(box.dir(), {"a.txt"});
    EXPECT_EQ(r.status, 1) << "case: " << c.name;
    EXPECT_EQ(r.err, "Unable to Read QUIREL.CMT File: QUIREL.CMT: damaged (not two stages and their newspapers)\n")
        << "case: " << c.name;
    expect_old_pair();
    EXPECT_EQ(box.read("QUIREL.CMT"), c.marker) << "case: " << c.name;
    EXPECT_EQ(box.read("NEWS.CLR.quirel-new"), "a stage") << "case: " << c.name;
  }
  std::remove(box.path("QUIREL.CMT").c_str());
  Result r = run_quirel(box.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_new_pair();
  EXPECT_EQ(strays_in(box), std::vector<std::string>{});
}

// The kill comes through the platform seam in this process, at the rename
// of the colour stage; the real binary then finds the marker.
TEST_F(E2EFailure, AKillBetweenTheTwoRenamesIsCompletedByTheNextRun) {
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  auto run_in = [&](const std::string& dir, testing::FaultEnv* env) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
    run({"a.txt"}, env);
    env->bury();
    EXPECT_EQ(chdir(here), 0);
  };
  Sandbox probe;
  probe.write("QUIREL.CFG", config.text());
  probe.write("a.txt", box.read("a.txt"));
  probe.write("NEWS.BBS", old_plain);
  probe.write("NEWS.CLR", old_colour);
  testing::FaultEnv clean(default_env());
  clean.mute_console = true;
  run_in(probe.dir(), &clean);
  int at = clean.op_number("rename NEWS.CLR.quirel-new NEWS.CLR");
  ASSERT_GT(at, 0);

  testing::FaultEnv crash(default_env());
  crash.mute_console = true;
  crash.crash_at(at);
  run_in(box.dir(), &crash);
  ASSERT_TRUE(crash.crashed());
  EXPECT_NE(box.read("NEWS.BBS").find("New article"), std::string::npos) << "the plain newspaper is not yet new";
  EXPECT_TRUE(box.read("NEWS.CLR") == old_colour) << "the colour newspaper is not still old";
  ASSERT_TRUE(box.exists("QUIREL.CMT"));

  Result r = run_quirel(box.dir(), {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Completing Interrupted Newspaper Replacement\n"), std::string::npos) << r.out;
  expect_new_pair();
  EXPECT_EQ(strays_in(box), std::vector<std::string>{});
}

}  // namespace
}  // namespace quirel::e2e

// quirel --post-from on real folders: several runs started at once, a
// failure past the commit, folders that cannot take the moves, empty and
// unreadable articles, and one name posted twice a week apart. Each article
// reaches both newspapers once, and only what is in them leaves incoming.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "app/run.h"
#include "e2e/harness.h"
#include "platform/fault_env.h"

namespace quirel::e2e {
namespace {

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++n;
  return n;
}

class E2EPostFrom : public ::testing::Test {
 protected:
  void SetUp() override {
    box.write("QUIREL.CFG", ConfigLines().text());
    box.write("old.txt", "Standing article\r\nIt was there before.\r\n");
    ASSERT_EQ(run_quirel(box.dir(), {"old.txt"}).status, 0);
    std::remove(box.path("old.txt").c_str());
    box.make_dir("incoming");
  }

  // An article in incoming, last modified `age` seconds ago.
  void add(const std::string& name, const std::string& bytes, int age = 60) const {
    box.write("incoming/" + name, bytes);
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= age;
    times[1] = times[0];
    utimensat(AT_FDCWD, box.path("incoming/" + name).c_str(), times, 0);
  }

  static std::string article(const std::string& headline) {
    return headline + "\r\nThe words of " + headline + ", in one line.\r\n";
  }

  // How often `headline` is in the plain and in the colour newspaper.
  std::pair<int, int> copies(const std::string& headline) const {
    return {count(box.read("NEWS.BBS"), "\xB9 " + headline + " \xCC"),
            count(box.read("NEWS.CLR"), " " + headline + " ")};
  }

  std::vector<std::string> names_in(const std::string& folder) const { return box.names(folder); }

  Sandbox box;
};

TEST_F(E2EPostFrom, ThreeRunsStartedTogetherPostSixArticlesOnceNewestOnTop) {
  const int articles = 6, runs = 3;
  for (int i = 0; i < articles; ++i)
    add("ART" + std::to_string(i) + ".TXT", article("Article number " + std::to_string(i)), 600 - 60 * i);

  // Each run waits on the same pipe, so that all start together.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> pids;
  for (int r = 0; r < runs; ++r) {
    Launch launch;
    launch.gate[0] = gate[0];
    launch.gate[1] = gate[1];
    launch.out_path = launch.err_path = box.path("out" + std::to_string(r));
    pids.push_back(start_quirel(box.dir(), {"--post-from", "incoming"}, launch));
  }
  close(gate[0]);
  close(gate[1]);  // every run's read returns now
  std::vector<int> statuses;
  for (pid_t pid : pids) statuses.push_back(wait_for(pid));
  int moved = 0;
  for (int r = 0; r < runs; ++r) {
    std::string out = box.read("out" + std::to_string(r));
    EXPECT_EQ(statuses[r], 0) << "run " << r << ":\n" << out;
    moved += count(out, "Article Moved to Posted Folder: ");
  }
  EXPECT_EQ(moved, articles);

  const std::string plain = box.read("NEWS.BBS");
  for (int i = 0; i < articles; ++i) {
    std::string headline = "Article number " + std::to_string(i);
    EXPECT_EQ(copies(headline), std::make_pair(1, 1)) << headline;
    if (i > 0) {
      EXPECT_LT(plain.find(headline), plain.find("Article number " + std::to_string(i - 1))) << headline;
    }
  }
  EXPECT_LT(plain.find("Article number 0"), plain.find("Standing article"));
  expect_pair_in_step(plain, box.read("NEWS.CLR"));
  EXPECT_EQ(names_in("incoming"), std::vector<std::string>{"posted"});
  EXPECT_EQ(names_in("incoming/posted").size(), static_cast<std::size_t>(articles));
}

// The failure comes through the platform seam in this process: the article's
// move, after the commit, fails every time. The binary under test then
// completes the commit and posts the rest.
TEST_F(E2EPostFrom, AFailurePastTheCommitIsCompletedByTheNextRunWithoutPostingAgain) {
  add("FIRST.TXT", article("First in line"), 120);
  add("SECOND.TXT", article("Second in line"), 60);
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  auto run_in = [&](const std::string& dir, testing::FaultEnv* env) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
    int status = run({"--post-from", "incoming"}, env);
    env->bury();
    EXPECT_EQ(chdir(here), 0);
    return status;
  };
  Sandbox probe;
  for (const char* name : {"QUIREL.CFG", "NEWS.BBS", "NEWS.CLR"}) probe.write(name, box.read(name));
  probe.make_dir("incoming");
  probe.write("incoming/FIRST.TXT", box.read("incoming/FIRST.TXT"));
  testing::FaultEnv clean(default_env());
  clean.mute_console = true;
  ASSERT_EQ(run_in(probe.dir(), &clean), 0);
  int renames = 0, move = 0;
  for (const std::string& entry : clean.log) {
    if (entry.starts_with("rename ")) ++renames;
    if (entry.starts_with("rename incoming/FIRST.TXT ")) move = renames;
  }
  ASSERT_GT(move, 0) << "no move of the article in the log";

  testing::FaultEnv fault(default_env());
  fault.mute_console = true;
  fault.fail(testing::Op::rename, move, true);
  EXPECT_EQ(run_in(box.dir(), &fault), 3) << "a failure past the commit";
  ASSERT_TRUE(box.exists("QUIREL.CMT"));
  EXPECT_EQ(copies("First in line"), std::make_pair(1, 1)) << "the commit put the article in the newspaper";
  EXPECT_TRUE(box.exists("incoming/FIRST.TXT"));

  Result r = run_quirel(box.dir(), {"--post-from", "incoming"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Completing Interrupted Newspaper Replacement\n"), std::string::npos) << r.out;
  EXPECT_EQ(copies("First in line"), std::make_pair(1, 1)) << "posted again";
  EXPECT_EQ(copies("Second in line"), std::make_pair(1, 1));
  EXPECT_EQ(count(r.out, "Posting Waiting Article: "), 1) << r.out;
  EXPECT_EQ(names_in("incoming"), std::vector<std::string>{"posted"});
  EXPECT_EQ(names_in("incoming/posted").size(), 2u);
  EXPECT_FALSE(box.exists("QUIREL.CMT"));
}

// A read-only folder on a read-only mount (root ignores permission bits) or
// by its mode; removed again when the test ends.
class ReadOnly {
 public:
  explicit ReadOnly(const std::string& path) : path_(path) {
    if (geteuid() != 0) {
      how_ = chmod(path.c_str(), 0555) == 0 ? "mode 0555" : "";
      return;
    }
    // The folder's contents are kept: a tmpfs over it would hide them, so
    // the folder is bind-mounted on itself and made read-only.
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
      how_ = "a read-only mount";
  }
  ~ReadOnly() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (geteuid() != 0) chmod(path_.c_str(), 0755);
  }
  // How the folder was made read-only; empty when it could not be.
  const std::string& how() const { return how_; }

 private:
  std::string path_, how_;
  bool mounted_ = false;
};

TEST_F(E2EPostFrom, AFolderThatCannotTakeTheMovesStopsTheRunBeforeAnythingIsPosted) {
  add("MEETING.TXT", article("Club meeting moved"));
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  auto expect_untouched = [&](const std::string& label, const Result& r) {
    EXPECT_EQ(r.status, 1) << label << ": " << r.out;
    EXPECT_NE(r.err.find("Unable to Use Incoming Folder"), std::string::npos) << label << ": " << r.err;
    EXPECT_EQ(r.out.find("Posting Waiting Article"), std::string::npos) << label << ": " << r.out;
    EXPECT_TRUE(box.read("NEWS.BBS") == plain && box.read("NEWS.CLR") == colour) << label << ": newspapers changed";
    EXPECT_EQ(box.read("incoming/MEETING.TXT"), article("Club meeting moved")) << label;
    EXPECT_FALSE(box.exists("QUIREL.CMT")) << label;
  };

  // Any build: a file where the posted folder would be.
  box.write("incoming/posted", "not a folder");
  expect_untouched("posted is a file", run_quirel(box.dir(), {"--post-from", "incoming"}));
  EXPECT_EQ(box.read("incoming/posted"), "not a folder");
  std::remove(box.path("incoming/posted").c_str());
  expect_untouched("no such folder", run_quirel(box.dir(), {"--post-from", "nowhere"}));

  box.make_dir("incoming/posted");
  for (const char* folder : {"incoming/posted", "incoming"}) {
    ReadOnly read_only(box.path(folder));
    if (read_only.how().empty()) {
      std::printf("post-from: %s could not be made read-only here (no mount rights); case skipped\n", folder);
      continue;
    }
    std::printf("post-from: %s read-only by %s\n", folder, read_only.how().c_str());
    expect_untouched(std::string(folder) + " read-only by " + read_only.how(),
                     run_quirel(box.dir(), {"--post-from", "incoming"}));
    EXPECT_EQ(names_in("incoming/posted"), std::vector<std::string>{}) << folder;
  }
  // Writable again, the article is posted.
  Result r = run_quirel(box.dir(), {"--post-from", "incoming"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(copies("Club meeting moved"), std::make_pair(1, 1));
}

TEST_F(E2EPostFrom, EmptyAndRefusedArticlesAreLeftWaitingAndTheRestIsPosted) {
  add("EMPTY.TXT", "", 300);
  add("GOOD.TXT", article("A good article"), 60);
  // What the system refuses to read: on Windows a name that is a device
  // (CON, as CON.TXT too); on Linux a file without read permission, read
  // by another user than root, who may read anything.
  std::vector<std::string> command;
  std::string refused;
  if (windows_binary()) {
    refused = "CON.TXT";
    add(refused, article("Console article"), 200);
  } else {
    refused = "LOCKED.TXT";
    add(refused, article("Locked article"), 200);
    chmod(box.path("incoming/" + refused).c_str(), 0);
    if (geteuid() == 0) {
      if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
      for (const char* folder : {"", "incoming"}) chmod(box.path(folder).c_str(), 0777);
      command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
  }
  std::vector<std::string> quirel = quirel_command({"--post-from", "incoming"});
  if (!command.empty() && under_runner()) {
    // An emulator opens the program as a file, as the other user; the build
    // folder need not be open to that user, the sandbox is.
    std::string copy = box.path("quirel-under-test");
    ASSERT_EQ(std::system(("cp " + shell_quoted(quirel[1]) + " " + shell_quoted(copy)).c_str()), 0);
    chmod(copy.c_str(), 0755);
    quirel[1] = copy;
  }
  command.insert(command.end(), quirel.begin(), quirel.end());
  Result r = run_command(box.dir(), command);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Named with the system's separator.
  const std::string in = windows_binary() ? "incoming\\" : "incoming/";
  EXPECT_NE(r.out.find("Empty Article Left Waiting: " + in + "EMPTY.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Refused Article Left Waiting: " + in + refused + "\n"), std::string::npos) << r.err;
  EXPECT_TRUE(box.is_file("incoming/EMPTY.TXT"));
  EXPECT_TRUE(box.is_file("incoming/" + refused));
  EXPECT_EQ(copies("A good article"), std::make_pair(1, 1));
  EXPECT_EQ(copies(windows_binary() ? "Console article" : "Locked article"), std::make_pair(0, 0));
  std::vector<std::string> posted = names_in("incoming/posted");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted[0].starts_with("GOOD-")) << posted[0];
}

TEST_F(E2EPostFrom, TwoArticlesOfOneNameAWeekApartAreBothKeptInPosted) {
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) GTEST_SKIP() << "faketime is not installed";
  // A runner started outside the fake clock first, so that what it leaves
  // running (wine's server) keeps the true time.
  if (under_runner()) {
    run_command(box.dir(), quirel_command({"--version"}));
  }
  // The file times stay true, and the monotonic clock that wine's timeouts
  // run on; a binary built with AddressSanitizer accepts the clock library
  // loaded before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  auto post_at = [&](const std::string& when) {
    std::vector<std::string> command = {"env",      "TZ=UTC", "NO_FAKE_STAT=1",      asan_options,
                                        "faketime", "-m",     "--exclude-monotonic", when};
    for (const std::string& word : quirel_command({"--post-from", "incoming"})) command.push_back(word);
    Result r = run_command(box.dir(), command);
    EXPECT_EQ(r.status, 0) << when << ": " << r.out << r.err;
  };
  // Years ahead of the standing article's date, so that the clock never
  // stands behind an article already in the newspaper.
  add("MEETING.TXT", article("First meeting"));
  post_at("2030-01-01 10:00:00");
  add("MEETING.TXT", article("Second meeting"));
  post_at("2030-01-08 10:00:00");
  add("MEETING.TXT", article("Third meeting"));
  post_at("2030-01-08 10:00:30");
  EXPECT_EQ(names_in("incoming/posted"),
            (std::vector<std::string>{"MEETING-20300101-1000.TXT", "MEETING-20300108-1000-2.TXT",
                                      "MEETING-20300108-1000.TXT"}));
  EXPECT_EQ(box.read("incoming/posted/MEETING-20300101-1000.TXT"), article("First meeting"));
  EXPECT_EQ(box.read("incoming/posted/MEETING-20300108-1000.TXT"), article("Second meeting"));
  EXPECT_EQ(box.read("incoming/posted/MEETING-20300108-1000-2.TXT"), article("Third meeting"));
  for (const char* headline : {"First meeting", "Second meeting", "Third meeting"})
    EXPECT_EQ(copies(headline), std::make_pair(1, 1)) << headline;
}

}  // namespace
}  // namespace quirel::e2e

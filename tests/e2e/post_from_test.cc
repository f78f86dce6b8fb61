// quirel --post-from on real folders: several runs started at once, a
// failure past the commit, folders that cannot take the moves, empty and
// unreadable articles, and one name posted twice a week apart. Each article
// reaches both newspapers once, and only what is in them leaves incoming.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// True when `text` holds `line`, its first '/' perhaps written '\\' (as a
// Windows build may name a path).
bool has_either_separator(const std::string& text, std::string line) {
  if (text.find(line) != std::string::npos) return true;
  std::size_t slash = line.find('/');
  if (slash == std::string::npos) return false;
  line[slash] = '\\';
  return text.find(line) != std::string::npos;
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
    int status = run({"--post-from", "incoming", "--settle", "0"}, env);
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

// Whatever an uploader can leave in incoming besides plain files: links to
// a secret outside the folder or to a file or folder inside it, a file with
// two names, a FIFO, a socket, a folder. Each is refused with its reason and
// left as it is; the plain article is posted and the run ends with 1.
TEST_F(E2EPostFrom, WhatIsNoPlainFileWithOneNameIsRefusedAndLeftWaiting) {
  add("EMPTY.TXT", "", 300);
  add("GOOD.TXT", article("A good article"), 60);
  // A secret outside the folder, readable by the board's user only.
  box.write("secret", "Root password is swordfish\r\nand more.\r\n");
  chmod(box.path("secret").c_str(), 0600);
  box.write("incoming/notes.dat", article("Inside the folder"));
  box.make_dir("incoming/sub");
  struct Case {
    std::string name, reason;
  };
  std::vector<Case> cases{
      {"SECRET.TXT", "a symbolic link"},    {"INSIDE.TXT", "a symbolic link"}, {"FOLDER-LINK.TXT", "a symbolic link"},
      {"ONE.TXT", "has another name"},      {"TWO.TXT", "has another name"},   {"FIFO.TXT", "not a regular file"},
      {"FOLDER.TXT", "not a regular file"}, {"SOCKET.TXT", "not a regular file"},
  };
  ASSERT_EQ(symlink(box.path("secret").c_str(), box.path("incoming/SECRET.TXT").c_str()), 0);
  ASSERT_EQ(symlink("notes.dat", box.path("incoming/INSIDE.TXT").c_str()), 0);
  ASSERT_EQ(symlink("sub", box.path("incoming/FOLDER-LINK.TXT").c_str()), 0);
  add("ONE.TXT", article("Two names"), 100);
  ASSERT_EQ(link(box.path("incoming/ONE.TXT").c_str(), box.path("incoming/TWO.TXT").c_str()), 0);
  ASSERT_EQ(mkfifo(box.path("incoming/FIFO.TXT").c_str(), 0644), 0);
  add("BINARY.TXT", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\n\0\x01\0\n\0\0\0\n\0", 28), 90);
  cases.push_back({"BINARY.TXT", "not text in a form QUIREL knows (NUL bytes in most lines)"});
  box.make_dir("incoming/FOLDER.TXT");
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socket_path = box.path("incoming/SOCKET.TXT");
  // A socket's path must fit its address; a long temporary folder skips it.
  if (socket_path.size() < sizeof address.sun_path) {
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << strerror(errno);
  } else {
    cases.pop_back();
  }
  // What the system refuses to read: on Windows a name that is a device
  // (CON, as CON.TXT too); on Linux a file without read permission, read
  // by another user than root, who may read anything.
  std::vector<std::string> command;
  if (windows_binary()) {
    cases.push_back({"CON.TXT", "not a regular file"});
    add("CON.TXT", article("Console article"), 200);
  } else {
    cases.push_back({"LOCKED.TXT", "Permission denied"});
    add("LOCKED.TXT", article("Locked article"), 200);
    chmod(box.path("incoming/LOCKED.TXT").c_str(), 0);
    if (geteuid() == 0) {
      if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
      for (const char* folder : {"", "incoming"}) chmod(box.path(folder).c_str(), 0777);
      // The other user may read the secret, as the board's user may.
      chown(box.path("secret").c_str(), 65534, 65534);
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
  struct stat before_secret;
  ASSERT_EQ(stat(box.path("secret").c_str(), &before_secret), 0);
  Result r = run_command(box.dir(), command);
  close(sock);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Named with the system's separator.
  const std::string in = windows_binary() ? "incoming\\" : "incoming/";
  EXPECT_NE(r.out.find("Empty Article Left Waiting: " + in + "EMPTY.TXT\n"), std::string::npos) << r.out;
  for (const Case& c : cases) {
    const std::string line = "Refused Article Left Waiting: " + in + c.name + ": ";
    std::size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << c.name << ":\n" << r.err;
    // Under a runner the system words its own reasons its own way, and
    // wine cannot even open a device or socket that is not a file.
    const bool own_reason = c.reason == "a symbolic link" || c.reason == "has another name" ||
                            (c.reason == "not a regular file" && !windows_binary());
    if (at != std::string::npos && (!under_runner() || own_reason)) {
      EXPECT_EQ(r.err.substr(at + line.size(), c.reason.size() + 1), c.reason + "\n") << c.name;
    }
    struct stat st;
    EXPECT_EQ(lstat(box.path("incoming/" + c.name).c_str(), &st), 0) << c.name << " is no longer waiting";
  }
  EXPECT_TRUE(box.is_file("incoming/EMPTY.TXT"));
  EXPECT_EQ(copies("A good article"), std::make_pair(1, 1));
  for (const char* headline : {"Root password is swordfish", "Inside the folder", "Two names", "Console article",
                               "Locked article"})
    EXPECT_EQ(copies(headline), std::make_pair(0, 0)) << headline;
  EXPECT_EQ(box.read("NEWS.BBS").find("swordfish"), std::string::npos);
  struct stat after_secret;
  ASSERT_EQ(stat(box.path("secret").c_str(), &after_secret), 0) << "the secret was moved";
  EXPECT_EQ(after_secret.st_ino, before_secret.st_ino);
  EXPECT_EQ(box.read("incoming/notes.dat"), article("Inside the folder"));
  std::vector<std::string> posted = names_in("incoming/posted");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted[0].starts_with("GOOD-")) << posted[0];
}

// A writer appending to an article while the run starts: the run waits
// until the article has stood unchanged for the settle time and posts it
// whole, the bytes in the newspaper being those moved to posted.
TEST_F(E2EPostFrom, AnArticleStillBeingWrittenIsPostedWholeOnceItSettles) {
  const std::string first = "Slow upload\r\nThe first line came at once.\r\n";
  box.write("incoming/SLOW.TXT", first);
  std::string whole = first;
  Launch launch;
  launch.out_path = box.path("out");
  launch.err_path = box.path("err");
  launch.time_limit = 90;
  pid_t pid = start_quirel(box.dir(), {"--post-from", "incoming", "--settle", "2"}, launch);
  for (int i = 1; i <= 6; ++i) {
    usleep(400 * 1000);
    std::string line = "Line " + std::to_string(i) + " came later.\r\n";
    int fd = open(box.path("incoming/SLOW.TXT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(fd);
    whole += line;
  }
  EXPECT_EQ(wait_for(pid), 0) << box.read("out") << box.read("err");
  EXPECT_EQ(copies("Slow upload"), std::make_pair(1, 1)) << box.read("out");
  EXPECT_NE(box.read("NEWS.BBS").find("Line 6 came later."), std::string::npos) << "posted before it was whole";
  std::vector<std::string> posted = names_in("incoming/posted");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(box.read("incoming/posted/" + posted[0]), whole);
}

// A writer that holds the article open, its time long past: Linux tells by
// a read lease that it is still being written, even with --settle 0.
TEST_F(E2EPostFrom, AnArticleHeldOpenForWritingIsNotPostedUntilItIsClosed) {
  if (windows_binary()) GTEST_SKIP() << "wine's share modes do not see a writer outside wine";
  add("HELD.TXT", "Held open\r\nThe first part.\r\n", 3600);
  // Close-on-exec, so that the run does not inherit the writer.
  int writer = open(box.path("incoming/HELD.TXT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Where this file system or user gets no lease, the system cannot tell.
  int probe = open(box.path("incoming/HELD.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  int leased = fcntl(probe, F_SETLEASE, F_RDLCK);
  int error = errno;
  close(probe);
  if (leased == 0 || error != EAGAIN) {
    close(writer);
    GTEST_SKIP() << "no read lease here: " << strerror(error);
  }
  Launch launch;
  launch.out_path = box.path("out");
  launch.err_path = box.path("err");
  launch.time_limit = 90;
  pid_t pid = start_quirel(box.dir(), {"--post-from", "incoming", "--settle", "0"}, launch);
  usleep(1500 * 1000);
  const std::string rest = "The second part, written a while later.\r\n";
  ASSERT_EQ(write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(writer);
  EXPECT_EQ(wait_for(pid), 0) << box.read("out") << box.read("err");
  EXPECT_NE(box.read("NEWS.BBS").find("The second part"), std::string::npos) << box.read("out");
  EXPECT_EQ(copies("Held open"), std::make_pair(1, 1));
}

// Posted on another volume: a move there is no rename, so the run stops
// before it posts anything, and --check says so.
TEST_F(E2EPostFrom, APostedFolderOnAnotherVolumeStopsTheRunBeforeAnythingIsTouched) {
  add("MEETING.TXT", article("Club meeting moved"));
  box.make_dir("incoming/posted");
  SmallVolume volume(box.path("incoming/posted"), "1m");
  if (!volume.mounted()) GTEST_SKIP() << volume.reason();
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  Result r = run_quirel(box.dir(), {"--post-from", "incoming"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has_either_separator(r.err, "Unable to Use Incoming Folder: incoming/posted: on another volume than incoming\n"))
      << r.err;
  EXPECT_TRUE(box.read("NEWS.BBS") == plain && box.read("NEWS.CLR") == colour) << "newspapers changed";
  EXPECT_EQ(box.read("incoming/MEETING.TXT"), article("Club meeting moved"));
  EXPECT_EQ(names_in("incoming/posted"), std::vector<std::string>{});
  EXPECT_FALSE(box.exists("QUIREL.CMT"));

  Result check = run_quirel(box.dir(), {"--check", "--post-from", "incoming"});
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.err.find("on another volume than incoming"), std::string::npos) << check.out << check.err;
}

// The newspapers named in QUIREL.CFG by full path, with .txt names, in the
// folder the articles wait in, and reached by a second spelling of it: they
// are the run's own files, not articles.
TEST_F(E2EPostFrom, TheNewspapersAreNeverPostedHoweverTheirPathsAreWritten) {
  Sandbox board;
  ASSERT_EQ(symlink(board.dir().c_str(), board.path("again").c_str()), 0);
  ConfigLines config;
  config.plain_path = binary_path(board.path("NEWS.TXT"));
  config.colour_path = binary_path(board.path("again/./COLOUR.TXT"));
  board.write("QUIREL.CFG", config.text());
  board.write("first.txt", article("First article"));
  ASSERT_EQ(run_quirel(board.dir(), {"first.txt"}).status, 0);
  std::remove(board.path("first.txt").c_str());
  struct timespec old[2];
  clock_gettime(CLOCK_REALTIME, &old[0]);
  old[0].tv_sec -= 60;
  old[1] = old[0];
  for (const char* name : {"NEWS.TXT", "COLOUR.TXT"}) utimensat(AT_FDCWD, board.path(name).c_str(), old, 0);
  board.write("SECOND.TXT", article("Second article"));
  utimensat(AT_FDCWD, board.path("SECOND.TXT").c_str(), old, 0);

  Result r = run_quirel(board.dir(), {"--post-from", "."});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* name : {"NEWS.TXT", "COLOUR.TXT"})
    EXPECT_TRUE(has_either_separator(r.err, std::string("Refused Article Left Waiting: ./") + name +
                                                ": one of QUIREL's own files"))
        << name << ":\n" << r.err;
  const std::string plain = board.read("NEWS.TXT"), colour = board.read("COLOUR.TXT");
  EXPECT_EQ(count(plain, "\xB9 Second article \xCC"), 1);
  EXPECT_EQ(count(plain, "\xB9 First article \xCC"), 1);
  EXPECT_EQ(count(plain, "QUIREL Version"), 1) << "a newspaper was posted as an article";
  EXPECT_EQ(plain.find("\x1B["), std::string::npos) << "the colour newspaper is in the plain one";
  expect_pair_in_step(plain, colour);
}

// A posted folder that QUIREL makes has incoming's mode, group and
// set-group-ID bit, whatever the umask of the run.
TEST_F(E2EPostFrom, ThePostedFolderIsMadeLikeIncomingNotByTheUmask) {
  if (windows_binary()) GTEST_SKIP() << "a Windows folder takes its access from the folder it is made in";
  add("MEETING.TXT", article("Club meeting moved"));
  // A group the run's user is in, so that even a user who is not root may
  // give it.
  const gid_t group = getegid() == 0 ? 100 : getegid();
  ASSERT_EQ(chown(box.path("incoming").c_str(), static_cast<uid_t>(-1), group), 0) << strerror(errno);
  ASSERT_EQ(chmod(box.path("incoming").c_str(), 02775), 0);
  std::vector<std::string> command = {"sh", "-c", "umask 077; exec \"$@\"", "sh"};
  for (const std::string& word : quirel_command({"--post-from", "incoming"})) command.push_back(word);
  Result r = run_command(box.dir(), command);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  struct stat st;
  ASSERT_EQ(stat(box.path("incoming/posted").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02775u) << std::oct << (st.st_mode & 07777);
  EXPECT_EQ(st.st_gid, group);
}

// A stop while the run waits for an article still being written: the
// message says how many it posted, and the rest stays waiting.
TEST_F(E2EPostFrom, AStopWhileWaitingSaysHowManyWerePostedAndThatTheRestWait) {
  if (windows_binary()) GTEST_SKIP() << "a signal ends a wine process outright, without a console event";
  add("READY.TXT", article("Ready at once"), 120);
  add("YOUNG.TXT", article("Still young"), 0);
  Launch launch;
  launch.out_path = box.path("out");
  launch.err_path = box.path("err");
  launch.time_limit = 90;
  pid_t pid = start_quirel(box.dir(), {"--post-from", "incoming", "--settle", "30"}, launch);
  // Once the first article is posted, the run waits for the second.
  for (int i = 0; i < 1000 && names_in("incoming/posted").empty(); ++i) usleep(10 * 1000);
  usleep(200 * 1000);
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_for(pid), 143);
  EXPECT_NE(box.read("err").find("Run Stopped on Request: asked to stop after posting 1 article; the others wait in "
                                 "incoming\n"),
            std::string::npos)
      << box.read("err");
  EXPECT_EQ(copies("Ready at once"), std::make_pair(1, 1));
  EXPECT_EQ(copies("Still young"), std::make_pair(0, 0));
  EXPECT_TRUE(box.is_file("incoming/YOUNG.TXT"));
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

// Running the built quirel binary in a fresh temporary directory. The binary
// is QUIREL_BINARY from the environment when set (with QUIREL_RUNNER, such as
// wine, in front of it), else the one this build made. Every test starts it
// through quirel_command: run_quirel, start_quirel, or as a shell word.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/newspaper_matchers.h"
#include "io/local_time.h"

namespace quirel::e2e {

// A fresh directory, removed with everything in it at the end.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  bool is_file(const std::string& name) const;
  void make_dir(const std::string& name) const;
  // The names in the directory, or in its folder `folder`, sorted.
  std::vector<std::string> names(const std::string& folder = "") const;

 private:
  std::string dir_;
};

struct Result {
  int status = -1;
  // Standard output and error with LF line ends. A Windows binary writes
  // CR LF; run_quirel checks that it does so throughout (a failure of the
  // test otherwise) and gives its exact bytes as raw_out and raw_err.
  std::string out;
  std::string err;
  std::string raw_out;
  std::string raw_err;
};

// How a run is started, besides its directory and arguments. Standard input
// is always empty.
struct Launch {
  // Above 0: caps the size of every file the run writes (RLIMIT_FSIZE), so
  // that writing past it fails as on a full disk.
  long file_size_limit = 0;
  // Above 0: the run is ended by SIGALRM after this many seconds, so that a
  // run that never ends fails the test instead of hanging it.
  unsigned time_limit = 0;
  // A pipe (its read and write ends): the run starts once a read of it
  // returns, which is when every copy of the write end has closed, so that
  // several runs start at one instant.
  int gate[2] = {-1, -1};
  // For start_quirel: where standard output and error go (the same file
  // when the paths are equal); /dev/null when empty.
  std::string out_path;
  std::string err_path;
  // When 0 or above, standard output is this descriptor instead (such as a
  // pipe whose read end is closed).
  int out_fd = -1;
};

// The words that start quirel with `arguments`: QUIREL_RUNNER when set, the
// binary, the arguments.
std::vector<std::string> quirel_command(const std::vector<std::string>& arguments);

// The same for the binary this build made, run natively, whichever binary
// is under test.
std::vector<std::string> native_quirel_command(const std::vector<std::string>& arguments);

// `text` quoted for the shell.
std::string shell_quoted(const std::string& text);

// `s` written `n` times over.
std::string repeat(const std::string& s, std::size_t n);

// `command` as a shell line, every word quoted.
std::string shell_line(const std::vector<std::string>& command);

// Runs quirel with `arguments` in `dir`, standard output and error captured
// (so not a terminal).
Result run_quirel(const std::string& dir, const std::vector<std::string>& arguments, const Launch& launch);
Result run_quirel(const std::string& dir, const std::vector<std::string>& arguments, long file_size_limit = 0);

// Starts quirel in `dir` without waiting for it; returns its process id.
pid_t start_quirel(const std::string& dir, const std::vector<std::string>& arguments, const Launch& launch = {});

// Waits for a process that start_quirel started: its exit status, or 128
// plus the signal that ended it.
int wait_for(pid_t pid);

// Runs quirel natively under `tool` (such as strace and its options), with
// the same standard streams as run_quirel; QUIREL_RUNNER is not used.
Result run_quirel_under(const std::string& dir, const std::vector<std::string>& tool,
                        const std::vector<std::string>& arguments);

// Runs `command` (its first word looked up in PATH) in `dir` as run_quirel
// runs quirel.
Result run_command(const std::string& dir, std::vector<std::string> command, const Launch& launch = {});

// A small tmpfs mounted at `path` (made if needed) while the object lives: a
// disk that really fills up, or another volume. Mounting needs root.
class SmallVolume {
 public:
  SmallVolume(const std::string& path, const char* size);
  ~SmallVolume();
  SmallVolume(const SmallVolume&) = delete;
  SmallVolume& operator=(const SmallVolume&) = delete;
  bool mounted() const { return mounted_; }
  // Why it is not mounted.
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string reason_;
};

// True when faketime is installed.
bool faketime_available();

// run_quirel with the system clock at `date` (local time) for quirel, through
// faketime. A runner's server started before keeps the true time.
Result run_quirel_on(const std::string& dir, const std::vector<std::string>& arguments, const LocalTime& date);

// True when the binary runs under a runner (QUIREL_RUNNER is set): wine, or
// qemu-user for another machine's Linux binary.
bool under_runner();

// True when the binary under test is a Windows one (quirel.exe).
bool windows_binary();

// `path` (absolute, of this machine) as the binary under test names it: for
// a Windows binary under wine, Z: and backslashes.
std::string binary_path(const std::string& path);

// Success when `err` is the one line "message: file: reason" of a failed
// run. The reason is the system's text: `posix_reason` exactly on a native
// build, any text under a runner (Windows words it its own way).
::testing::AssertionResult is_error_line(const std::string& err, const std::string& message, const std::string& file,
                                         const std::string& posix_reason);

// Replaces the date stamp of the `index`-th box top (0 for the newest) in
// both newspapers with `date`'s, as if that article had been posted then.
void redate_article(const Sandbox& box, const std::string& plain, const std::string& colour, int index,
                    const LocalTime& date);

// A file of the source tree, such as examples/QUIREL.CFG, as bytes.
std::string read_source_file(const std::string& relative_path);

// How often `piece` stands in `text`, counted without overlap.
int count(const std::string& text, const std::string& piece);

// The 13 lines of a configuration, CR LF ended.
struct ConfigLines {
  std::string plain_path = "NEWS.BBS";
  std::string colour_path = "NEWS.CLR";
  std::string clear_screen = "N";
  std::string end_mark = "N";
  std::string colours[8] = {"4", "3", "1", "7", "0", "6", "2", "5"};
  std::string keep_days = "14";
  std::string text() const;
};

// The local date `days` days before today (negative: after).
LocalTime days_ago(int days);

// Lines of a newspaper, split at CR LF; a last line without line end counts.
std::vector<std::string> split_lines(const std::string& bytes);

// The colour line with its colour and clear-screen sequences taken out.
std::string without_colour(const std::string& line);

// Checks that both newspapers have the same number of lines and that each
// colour line without its colour is its plain line (the clear-screen line and
// the stamps of box tops aside). Reports failures through GoogleTest.
void expect_pair_in_step(const std::string& plain, const std::string& colour);

}  // namespace quirel::e2e

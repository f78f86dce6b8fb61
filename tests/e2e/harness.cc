/*
 * Runs the program as a child process in a throwaway directory and hands its status, output and
 * files back to the tests. The command is built from QUIREL_BINARY and an optional QUIREL_RUNNER,
 * started by a fork that applies the limits in Launch, and waited for. Its output goes through two
 * temporary files, which are read, cleaned of wine's additions and removed. The remaining helpers
 * make configurations, change dates in finished newspapers and compare the plain newspaper with
 * the colour one line by line.
 */
#include "e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace quirel::e2e {
namespace {

// A file that cannot be opened reads as an empty string, so a test that must tell absent from
// empty has to ask exists() as well.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void remove_tree(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link to a directory or a device is itself unlinked and its
  // target is left alone.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Following "." or ".." would recurse without end or climb out of the tree.
        if (name != "." && name != "..") remove_tree(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string quirel_binary() {
  const char* binary = std::getenv("QUIREL_BINARY");
  // A variable that is set but empty counts as unset; the path fixed at build time is then used.
  return binary && *binary ? binary : QUIREL_BINARY;
}

}  // namespace

Sandbox::Sandbox() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quirel-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer that ends in a
  // zero byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  dir_ = buf.data();
}

Sandbox::~Sandbox() { remove_tree(dir_); }

void Sandbox::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sandbox::read(const std::string& name) const { return slurp(path(name)); }

bool Sandbox::exists(const std::string& name) const {
  struct stat st;
  // With lstat a link counts as existing even when its target does not.
  return lstat(path(name).c_str(), &st) == 0;
}

bool Sandbox::is_file(const std::string& name) const {
  struct stat st;
  return lstat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void Sandbox::make_dir(const std::string& name) const { mkdir(path(name).c_str(), 0755); }

std::vector<std::string> Sandbox::names(const std::string& folder) const {
  std::vector<std::string> result;
  if (DIR* d = opendir((folder.empty() ? dir_ : path(folder)).c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") result.push_back(name);
    }
    closedir(d);
  }
  // readdir promises no order. Sorting by byte value lets tests compare with a fixed list, in
  // which capitals come first: "TEMP.CLR" before "a.txt".
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<std::string> quirel_command(const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
  const char* runner = std::getenv("QUIREL_RUNNER");
  // The runner is added as one word, so a value with spaces is not split into a program and its
  // options.
  if (runner && *runner) command.push_back(runner);
  command.push_back(quirel_binary());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::vector<std::string> native_quirel_command(const std::vector<std::string>& arguments) {
  // Uses the path fixed at build time and ignores both environment variables.
  std::vector<std::string> command{QUIREL_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
  // added and the string opened again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string shell_line(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& word : command) line += (line.empty() ? "" : " ") + shell_quoted(word);
  return line;
}

Result run_quirel(const std::string& dir, const std::vector<std::string>& arguments, const Launch& launch) {
  return run_command(dir, quirel_command(arguments), launch);
}

Result run_quirel(const std::string& dir, const std::vector<std::string>& arguments, long file_size_limit) {
  Launch launch;
  launch.file_size_limit = file_size_limit;
  return run_quirel(dir, arguments, launch);
}

namespace {

// Starts `command` in `dir` as `launch` says.
pid_t start_command(const std::string& dir, std::vector<std::string> command, const Launch& launch) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (launch.gate[0] >= 0) {
    // The child drops its own copy of the write end first; otherwise the read below could not see
    // end of file when the parent closes the pipe. Either a byte or end of file lets the child go
    // on.
    close(launch.gate[1]);
    char byte;
    if (read(launch.gate[0], &byte, 1) < 0) _exit(126);
  }
  // _exit skips the exit handlers and the buffered output that the child copied from the test
  // process. A failed chdir and a failed exec both give 127.
  if (chdir(dir.c_str()) != 0) _exit(127);
  if (launch.file_size_limit > 0) {
    // By default SIGXFSZ would kill the program at the limit. An ignored signal stays ignored
    // across exec, so the write fails with an error that the program has to handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {static_cast<rlim_t>(launch.file_size_limit), static_cast<rlim_t>(launch.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  auto open_output = [](const std::string& path) {
    // Runs after the chdir, so a relative path is taken from `dir`.
    return open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  };
  int in = open("/dev/null", O_RDONLY);
  int out = launch.out_fd >= 0 ? launch.out_fd : open_output(launch.out_path);
  // When both streams name the same file they share one descriptor and so one write position.
  // Opening it twice would let each stream overwrite the other.
  int err = launch.err_path == launch.out_path && !launch.out_path.empty() ? out : open_output(launch.err_path);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char*> argv;
  // The pointers lead into the strings of `command`, which must stay unchanged until exec.
  for (std::string& s : command) argv.push_back(s.data());
  argv.push_back(nullptr);
  // A pending alarm survives exec and by default ends the program with SIGALRM. It is set after
  // the gate, so time spent waiting there does not count.
  if (launch.time_limit > 0) alarm(launch.time_limit);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace

pid_t start_quirel(const std::string& dir, const std::vector<std::string>& arguments, const Launch& launch) {
  return start_command(dir, quirel_command(arguments), launch);
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal is reported as the shell does it: SIGKILL, number 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Result run_quirel_under(const std::string& dir, const std::vector<std::string>& tool,
                        const std::vector<std::string>& arguments) {
  // The tool takes the place of QUIREL_RUNNER, which is not consulted here.
  std::vector<std::string> command = tool;
  command.push_back(quirel_binary());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_command(dir, command);
}

bool faketime_available() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }

Result run_quirel_on(const std::string& dir, const std::vector<std::string>& arguments, const LocalTime& date) {
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:00", date.year, date.month, date.day, date.hour,
                date.minute);
  // File times stay true (wine takes its prefix for out of date otherwise),
  // and so does the monotonic clock that wine's timeouts run on. A binary
  // built with AddressSanitizer accepts the clock's library loaded first;
  // under qemu the library fakes the emulator's clock, and the program it
  // runs, built for another processor, is not given it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already in the environment are kept, with a colon before the added one.
  const std::string asan_options =
      std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  // No shell is involved, so env sets the variables. Everything after the time, a runner included,
  // runs under faketime.
  std::vector<std::string> command = {"env", "NO_FAKE_STAT=1", "QEMU_UNSET_ENV=LD_PRELOAD", asan_options,
                                      "faketime", "-m", "--exclude-monotonic", when};
  for (std::string& word : quirel_command(arguments)) command.push_back(std::move(word));
  return run_command(dir, command, Launch());
}

Result run_command(const std::string& dir, std::vector<std::string> command, const Launch& launch) {
  // The captures lie beside the directory, not in it, so names() does not list them and they take
  // no space on a small volume mounted there. `dir` must be absolute, since the child opens these
  // paths after its chdir. Two runs at once in the same directory would share them.
  std::string out_path = dir + "/../" + dir.substr(dir.find_last_of('/') + 1) + ".out";
  std::string err_path = out_path + ".err";
  Launch captured = launch;
  // Replaces any output paths the caller set. An out_fd still wins over out_path, and `out` then
  // stays empty.
  captured.out_path = out_path;
  captured.err_path = err_path;
  Result result;
  result.status = wait_for(start_command(dir, std::move(command), captured));
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  // Wine writes its own diagnostics to standard error; keep only QUIREL's.
  if (windows_binary()) {
    std::string kept;
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);)
      if (line.find("fixme:") == std::string::npos && line.find("err:") == std::string::npos &&
          line.find("wine:") == std::string::npos)
        kept += line + "\n";
    result.err = kept;
  }
  // The raw copies are without wine's diagnostics but still have their CRs.
  result.raw_out = result.out;
  result.raw_err = result.err;
  if (windows_binary()) {
    for (std::string* text : {&result.out, &result.err}) {
      std::string lines;
      for (std::size_t i = 0; i < text->size(); ++i) {
        if ((*text)[i] == '\n' && (i == 0 || (*text)[i - 1] != '\r'))
          ADD_FAILURE() << "a line end without CR from the Windows binary: " << *text;
        // Only a CR directly before LF is dropped, so "a\r\n" becomes "a\n" and tests can expect
        // the same text from either binary. A lone CR stays visible.
        if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
        lines.push_back((*text)[i]);
      }
      *text = lines;
    }
  }
  return result;
}

std::string read_source_file(const std::string& relative_path) {
  return slurp(std::string(QUIREL_SOURCE_DIR) + "/" + relative_path);
}

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  // Matches do not overlap: "aa" is counted twice in "aaaa". `piece` must not be empty, or the
  // position would never advance.
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++n;
  return n;
}

SmallVolume::SmallVolume(const std::string& path, const char* size) : path_(path) {
  mkdir(path.c_str(), 0755);
  // Mounting usually needs root. A failure is only recorded, so that a test can ask mounted() and
  // skip itself.
  mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  if (!mounted_) reason_ = std::string("cannot mount a small file system here: ") + strerror(errno);
}

SmallVolume::~SmallVolume() {
  // MNT_DETACH takes the volume out of the tree even while something still uses it. Declare the
  // volume after the Sandbox that holds it, so that it is unmounted before the directory is
  // removed.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

bool under_runner() {
  const char* runner = std::getenv("QUIREL_RUNNER");
  return runner && *runner;
}

bool windows_binary() {
  const char* binary = std::getenv("QUIREL_BINARY");
  std::string name = binary && *binary ? binary : QUIREL_BINARY;
  // Judged by the file name alone; the length test rules out a bare ".exe".
  return name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".EXE"));
}

std::string binary_path(const std::string& path) {
  if (!windows_binary()) return path;
  // Wine shows the Unix root as drive Z:, so /tmp/a.txt becomes Z:\tmp\a.txt.
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

::testing::AssertionResult is_error_line(const std::string& err, const std::string& message, const std::string& file,
                                         const std::string& posix_reason) {
  std::string start = message + ": " + file + ": ";
  // The only line end must be the last byte, and at least one character of reason must stand
  // before it.
  bool one_line = err.size() > start.size() + 1 && err.find('\n') == err.size() - 1;
  // Under a runner the wording of the reason may be another system's, so only the part before it
  // is compared.
  bool matches = one_line && err.starts_with(start) &&
                 (under_runner() || err == start + posix_reason + "\n");
  if (matches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "standard error '" << err << "', expected '" << start
                                       << (under_runner() ? "<the system's reason>" : posix_reason) << "\\n'";
}

void redate_article(const Sandbox& box, const std::string& plain, const std::string& colour, int index,
                    const LocalTime& date) {
  for (const std::string& name : {plain, colour}) {
    std::vector<std::string> lines = split_lines(box.read(name));
    // split_lines does not tell whether the last line had a line end, so that is noted here and
    // restored when the lines are joined.
    bool ends_with_line_end = box.read(name).ends_with("\r\n");
    int seen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!looks_like_box_top(without_colour(lines[i]))) continue;
      // `index` counts box tops from the top of the newspaper, starting at 0.
      if (seen++ != index) continue;
      std::size_t at = lines[i].find("Date: ") + 6;
      // The old date is measured up to the time label because its length varies: days and months
      // may have one digit or two.
      std::size_t end = lines[i].find("  Time: ", at);
      lines[i].replace(at, end - at, stamp_of(date));
    }
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bytes += lines[i];
      if (i + 1 < lines.size() || ends_with_line_end) bytes += "\r\n";
    }
    box.write(name, bytes);
  }
}

std::string ConfigLines::text() const {
  std::string s;
  // The lines carry no names, so their order alone tells them apart: these four, then the colours,
  // then keep_days.
  for (const std::string* line : {&plain_path, &colour_path, &clear_screen, &end_mark}) s += *line + "\r\n";
  for (const std::string& c : colours) s += c + "\r\n";
  return s + keep_days + "\r\n";
}

LocalTime days_ago(int days) {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  // The day may drop to zero or below; mktime then moves it into the earlier month. 3 March less 5
  // days is day -2, which becomes 26 February in a common year.
  tm.tm_mday -= days;
  tm.tm_hour = 12;  // far from any daylight saving change
  // Leaves it to mktime to find out whether daylight saving time holds on the new date.
  tm.tm_isdst = -1;
  mktime(&tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

// A line end closes a line and does not open another: "a\r\n" gives one line, and "a\r\n\r\nb"
// gives "a", "" and "b". A lone CR or LF stays inside its line.
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string without_colour(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1B' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '-')) ++j;
      // Only sequences that end in m (colour) or J (clear screen) are dropped. Any other,
      // including one with a semicolon, is kept and shows up as a difference.
      if (j < line.size() && (line[j] == 'm' || line[j] == 'J')) {
        i = j;
        continue;
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

void expect_pair_in_step(const std::string& plain, const std::string& colour) {
  std::vector<std::string> p = split_lines(plain), c = split_lines(colour);
  // The loop below indexes both lists by the same number, so unequal counts must end the function
  // here.
  ASSERT_EQ(p.size(), c.size()) << "the two newspapers have different line counts";
  for (std::size_t i = 0; i < p.size(); ++i) {
    std::string bare = without_colour(c[i]);
    // The plain file clears the screen with a form feed and the colour file with a sequence that
    // without_colour strips to nothing, so the two lines differ rightly, but only as the first
    // line.
    if (i == 0 && p[i] == "\x0C" && bare.empty()) continue;  // the clear-screen line
    if (looks_like_box_top(p[i])) {
      // The stamps are taken for each file on its own.
      EXPECT_EQ(p[i].substr(0, p[i].find("Date: ")), bare.substr(0, bare.find("Date: "))) << "line " << i;
      continue;
    }
    EXPECT_EQ(p[i], bare) << "line " << i;
  }
}

}  // namespace quirel::e2e

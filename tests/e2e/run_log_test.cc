// quirel --log FILE: each line the run writes off a terminal goes into FILE
// too, after the date and time, appended; runs at once share one log without
// mixing their lines; and a log that cannot be written changes neither the
// newspaper nor the exit status, only says so on standard error.
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// The banner's lines, ahead of everything the log holds.
constexpr std::size_t banner_lines = 7;

// The lines of `text`, CR LF or LF ended, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.ends_with("\r")) line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// A run of quirel with standard output and error into one file, in the order
// written; returns the exit status and, in *said, what it wrote.
int run_into_one_file(const Sandbox& box, const std::vector<std::string>& arguments, std::string* said) {
  Launch launch;
  launch.out_path = launch.err_path = box.path("said.txt");
  launch.time_limit = 60;
  int status = wait_for(start_quirel(box.dir(), arguments, launch));
  *said = box.read("said.txt");
  std::remove(box.path("said.txt").c_str());
  return status;
}

// The log's lines with their stamps taken off; each stamp must be a local
// date and time within the run's minute or so.
std::vector<std::string> unstamped(const std::string& log, time_t from, time_t to) {
  static const std::regex stamp(R"(^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d) (.*)$)");
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(log)) {
    std::smatch m;
    if (!std::regex_match(line, m, stamp)) {
      ADD_FAILURE() << "a log line without date and time: " << line;
      continue;
    }
    struct tm tm = {};
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_sec = std::stoi(m[6]);
    tm.tm_isdst = -1;
    const time_t at = mktime(&tm);
    EXPECT_TRUE(at >= from - 2 && at <= to + 2) << "a stamp outside the run: " << line;
    lines.push_back(m[7]);
  }
  return lines;
}

// What a run said off the terminal, without its banner: what its log must
// hold, line for line.
std::vector<std::string> without_banner(const std::string& said) {
  std::vector<std::string> lines = lines_of(said);
  EXPECT_GE(lines.size(), banner_lines) << said;
  if (lines.size() >= banner_lines) lines.erase(lines.begin(), lines.begin() + banner_lines);
  return lines;
}

TEST(E2ERunLog, HoldsEveryLineOfTheRunAfterItsDateAndTime) {
  Sandbox box;
  ConfigLines config;
  config.clear_screen = "Yes";  // a warning: read as off
  box.write("QUIREL.CFG", config.text());
  box.make_dir("incoming");
  box.write("club.txt", "Club meeting moved\r\nThe club meets in the library.\r\n");
  box.write("incoming/later.txt", "Later news\r\nbody\r\n");
  box.write("incoming/empty.txt", "");
  box.write("run.log", "a line from before\n");

  // A post, a refresh, a posting from a folder, a run that fails and one
  // with too many parameters: each one's lines go into the log, in the order
  // written, after the lines that were there.
  const std::vector<std::vector<std::string>> runs = {
      {"--log", "run.log", "club.txt"},
      {"--log", "run.log"},
      {"--post-from", "incoming", "--log", "run.log"},
      {"--log", "run.log", "missing.txt"},
      {"a.txt", "--log", "run.log", "b.txt"},
  };
  const int statuses[] = {0, 0, 0, 1, 1};
  std::vector<std::string> expected;
  const time_t from = time(nullptr);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::string said;
    EXPECT_EQ(run_into_one_file(box, runs[i], &said), statuses[i]) << said;
    for (const std::string& line : without_banner(said)) expected.push_back(line);
  }
  const time_t to = time(nullptr);
  const std::string log = box.read("run.log");
  ASSERT_TRUE(log.starts_with("a line from before\n")) << log;
  EXPECT_EQ(unstamped(log.substr(log.find('\n') + 1), from, to), expected) << log;
  // What the lines are: a warning, the messages, the summaries, errors with
  // their detail.
  const std::string empty_waiting =
      std::string("Empty Article Left Waiting: incoming") + (windows_binary() ? "\\" : "/") + "empty.txt";
  for (const std::string& line : {std::string("QUIREL.CFG line 3: \"Yes\" is read as off: a flag is on only as Y or y"),
                           std::string("Newspaper: 1 article; new on top: \"Club meeting moved\"; none dropped"),
                           empty_waiting, std::string("All Done"),
                           std::string("Newspaper: 2 articles; new on top: \"Later news\"; none dropped"),
                           std::string("Too Many Command Line Parameters: give one article, or none to refresh; "
                                       "see quirel --help")})
    EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end()) << "not in the log: " << line << "\n"
                                                                                  << log;
  EXPECT_NE(log.find("Unable to Read New Article: missing.txt: "), std::string::npos) << log;
  // A Windows binary ends the log's lines as Windows tools expect.
  if (windows_binary()) {
    EXPECT_NE(log.find("All Done\r\n"), std::string::npos);
  } else {
    EXPECT_EQ(log.find('\r'), std::string::npos);
  }

  // --log goes with a run only, and needs its file.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--check", "--log", "run.log"}, {"--preview", "--log", "run.log"}, {"--log"}, {"club.txt", "--log", ""}}) {
    Result r = run_quirel(box.dir(), arguments);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("--log"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(box.read("run.log"), log);
}

TEST(E2ERunLog, FiveRunsAtOnceEachGetTheirWholeLinesIntoOneLog) {
  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  const int count = 5;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> pids;
  const time_t from = time(nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    box.write("article" + n + ".txt", "Article of run " + n + "\r\nBody of run " + n + ".\r\n");
    Launch launch;
    launch.gate[0] = gate[0];
    launch.gate[1] = gate[1];
    launch.out_path = launch.err_path = box.path("said" + n);
    launch.time_limit = 120;
    pids.push_back(start_quirel(box.dir(), {"--log", "shared.log", "article" + n + ".txt"}, launch));
  }
  close(gate[0]);
  close(gate[1]);
  std::map<std::string, int> said;  // every line the runs wrote, as often as written
  for (int i = 0; i < count; ++i) {
    const int status = wait_for(pids[i]);
    const std::string out = box.read("said" + std::to_string(i));
    EXPECT_EQ(status, 0) << "run " << i << ": " << out;
    for (const std::string& line : without_banner(out)) ++said[line];
  }
  std::map<std::string, int> logged;
  for (const std::string& line : unstamped(box.read("shared.log"), from, time(nullptr))) ++logged[line];
  EXPECT_EQ(logged, said);
  int summaries = 0;
  for (const auto& [line, times] : logged)
    if (line.starts_with("Newspaper: ")) summaries += times;
  EXPECT_EQ(summaries, count);
  EXPECT_EQ(logged["All Done"], count);
  for (int i = 0; i < count; ++i)
    EXPECT_NE(box.read("NEWS.BBS").find("Article of run " + std::to_string(i)), std::string::npos) << "run " << i;
}

// Where the log cannot go, the run posts its article all the same and ends
// with its own status; the one line on standard error says why, last.
TEST(E2ERunLog, ALogThatCannotBeWrittenChangesNothingButSaysWhy) {
  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  box.make_dir("a folder");
  struct Case {
    std::string log;     // the path as given
    std::string reason;  // the system's reason on Linux
    bool native_only;    // a Linux device or FIFO
  };
  std::vector<Case> cases = {
      {"a folder", "Is a directory", false},
      {"no such folder/run.log", "No such file or directory", false},
      {"/dev/full", "No space left on device", true},
  };
  if (!windows_binary() && mkfifo(box.path("fifo").c_str(), 0644) == 0)
    cases.push_back({"fifo", "No such device or address", true});
  // A read-only folder, as root sees one too: a small volume mounted
  // read-only.
  SmallVolume volume(box.path("read-only"), "1m");
  if (volume.mounted() && mount("tmpfs", box.path("read-only").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0)
    cases.push_back({"read-only/run.log", "Read-only file system", false});
  else
    std::printf("run log: no read-only folder case here (%s)\n", volume.reason().c_str());

  // A log that would go into a newspaper or one of QUIREL's own files.
  cases.push_back({"NEWS.BBS", "is a newspaper named in QUIREL.CFG", false});
  cases.push_back({"./news.clr", "is a newspaper named in QUIREL.CFG", false});
  cases.push_back({"QUIREL.CMT", "is one of QUIREL's own files", false});
  cases.push_back({"a folder/quirel.cfg", "is one of QUIREL's own files", false});

  int n = 0;
  for (const Case& c : cases) {
    // The plain newspaper's name in another case is another file on Linux.
    if (c.log == "./news.clr" && !windows_binary()) continue;
    if (c.native_only && windows_binary()) continue;
    const std::string headline = "Article " + std::to_string(++n);
    box.write("article.txt", headline + "\r\nbody\r\n");
    const std::string log = c.log.starts_with("/") ? binary_path(c.log) : c.log;
    Result posted = run_quirel(box.dir(), {"--log", log, "article.txt"});
    EXPECT_EQ(posted.status, 0) << c.log << ": " << posted.err;
    if (c.reason.starts_with("is ")) {  // QUIREL's own reason, the same on every system
      EXPECT_EQ(posted.err, "Unable to Write Log File: " + log + ": " + c.reason + "\n") << c.log;
      EXPECT_FALSE(box.exists("QUIREL.CMT")) << c.log;
    }
    EXPECT_NE(box.read("NEWS.BBS").find(headline), std::string::npos) << c.log;
    EXPECT_NE(posted.out.find("All Done"), std::string::npos) << c.log << ": " << posted.out;
    EXPECT_TRUE(is_error_line(posted.err, "Unable to Write Log File", log, c.reason)) << c.log;

    // A run that fails keeps its status 1, and the newspaper stays.
    const std::string before = box.read("NEWS.BBS");
    Result failed = run_quirel(box.dir(), {"--log", log, "missing.txt"});
    EXPECT_EQ(failed.status, 1) << c.log << ": " << failed.err;
    EXPECT_NE(failed.err.find("Unable to Read New Article"), std::string::npos) << c.log << ": " << failed.err;
    EXPECT_NE(failed.err.find("Unable to Write Log File: " + log), std::string::npos) << c.log << ": " << failed.err;
    EXPECT_EQ(box.read("NEWS.BBS"), before);
  }
}

}  // namespace
}  // namespace quirel::e2e

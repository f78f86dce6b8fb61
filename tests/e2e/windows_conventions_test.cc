// What the binary does where Windows and POSIX conventions differ: `/?`,
// line ends in a log, and a path line in double quotes. The same tests run
// against the Linux binary, which keeps the POSIX behaviour.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

class E2EWindowsConventions : public ::testing::Test {
 protected:
  void SetUp() override {
    box.write("QUIREL.CFG", ConfigLines().text());
    box.write("a.txt", "Headline\r\nbody\r\n");
  }
  Sandbox box;
};

TEST_F(E2EWindowsConventions, SlashQuestionMarkShowsTheHelpOnWindowsAndIsAnArticleElsewhere) {
  Result r = run_quirel(box.dir(), {"/?"});
  if (windows_binary()) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("Usage: quirel [ARTICLE]\n")) << r.out;
    EXPECT_EQ(r.out, run_quirel(box.dir(), {"--help"}).out);
    EXPECT_EQ(box.names(), (std::vector<std::string>{"QUIREL.CFG", "a.txt"}));
  } else {
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(is_error_line(r.err, "Unable to Read New Article", "/?", "No such file or directory"));
  }
}

TEST_F(E2EWindowsConventions, LogLinesEndInCrLfOnWindowsAndInLfElsewhere) {
  const std::string nl = windows_binary() ? "\r\n" : "\n";
  Result done = run_quirel(box.dir(), {"a.txt"});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_TRUE(done.raw_out.starts_with("QUIREL - Version 1.04" + nl + "A Vendrake")) << done.raw_out;
  EXPECT_TRUE(done.raw_out.ends_with(nl + nl + "Processing Configuration Information" + nl + "Preparing Files for Use" +
                                     nl + "Creating Headline for News Article" + nl +
                                     "Adding New Article to Existing Newspaper" + nl + "Deleting and Renaming Files" +
                                     nl + "Newspaper: 1 article; new on top: \"Headline\"; none dropped" + nl +
                                     "All Done" + nl))
      << done.raw_out;
  if (!windows_binary()) {
    EXPECT_EQ(done.raw_out.find('\r'), std::string::npos);
  }

  Result refused = run_quirel(box.dir(), {"a.txt", "b.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.raw_err,
            "Too Many Command Line Parameters: give one article, or none to refresh; see quirel --help" + nl);
  Result help = run_quirel(box.dir(), {"--help"});
  EXPECT_NE(help.raw_out.find("Usage: quirel [ARTICLE]" + nl + "       quirel --post-from DIR [--settle SECONDS]" + nl +
                                     "       quirel --check [--post-from DIR]" + nl +
                                     "       quirel --withdraw N | --correct N FILE" + nl + "       quirel --recolour" + nl + "       quirel --repair" + nl + nl),
            std::string::npos)
      << help.raw_out;
}

// Explorer's "Copy as path" gives a path in double quotes, here with a blank
// in a folder's name.
// The paths that --post-from makes of its folder are joined with the
// system's separator, so that a sysop reads them as the system writes them.
TEST_F(E2EWindowsConventions, PathsInMessagesUseTheSystemsSeparator) {
  const std::string sep = windows_binary() ? "\\" : "/";
  box.make_dir("INCOMING");
  box.write("INCOMING/MEETING.TXT", "Meeting\r\nbody\r\n");
  box.write("INCOMING/EMPTY.TXT", "");
  Result r = run_quirel(box.dir(), {"--post-from", "INCOMING"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nEmpty Article Left Waiting: INCOMING" + sep + "EMPTY.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nPosting Waiting Article: INCOMING" + sep + "MEETING.TXT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nArticle Moved to Posted Folder: INCOMING" + sep + "posted" + sep + "MEETING-"),
            std::string::npos)
      << r.out;
}

TEST_F(E2EWindowsConventions, APathLineInDoubleQuotesIsThePathInsideThemOnWindowsOnly) {
  box.make_dir("my news");
  ConfigLines config;
  // On POSIX a quote is a byte of a file name like any other.
  config.plain_path = windows_binary() ? "\"" + binary_path(box.path("my news/NEWS.BBS")) + "\"" : "\"NEWS.BBS\"";
  config.colour_path = "\"NEWS.CLR\"";
  box.write("QUIREL.CFG", config.text());
  for (int run = 0; run < 2; ++run) {
    Result r = run_quirel(box.dir(), {"a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  if (windows_binary()) {
    ASSERT_TRUE(box.is_file("my news/NEWS.BBS"));
    ASSERT_TRUE(box.is_file("NEWS.CLR"));
    expect_pair_in_step(box.read("my news/NEWS.BBS"), box.read("NEWS.CLR"));
    // The title block, then two articles of a box, a body line and two empty lines each.
    EXPECT_EQ(split_lines(box.read("NEWS.CLR")).size(), 3u + 2 * 6u);
  } else {
    EXPECT_TRUE(box.is_file("\"NEWS.BBS\""));
    EXPECT_TRUE(box.is_file("\"NEWS.CLR\""));
    EXPECT_FALSE(box.exists("NEWS.CLR"));
  }
}

// A caller's session holding the plain newspaper open (without delete
// sharing) for about four seconds: a Windows program under the runner, since
// only Windows programs take part in Windows sharing. The run waits about a
// second in all, stops with the new pair staged and committed, and the next
// run completes the replacement once the file is free.
TEST_F(E2EWindowsConventions, ANewspaperHeldOpenIsWaitedForOnceThenReplacedByTheNextRun) {
  if (!windows_binary() || !under_runner()) GTEST_SKIP() << "files held open are a Windows matter";
  ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  pid_t holder = fork();
  if (holder == 0) {
    if (chdir(box.dir().c_str()) != 0) _exit(127);
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    const char* runner = std::getenv("QUIREL_RUNNER");
    execlp(runner, runner, "cmd", "/c", "echo held> held.flag & ping -n 5 127.0.0.1 > nul < NEWS.BBS", nullptr);
    _exit(127);
  }
  for (int i = 0; i < 300 && !box.exists("held.flag"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  box.write("b.txt", "Second headline\r\nbody\r\n");
  auto started = std::chrono::steady_clock::now();
  Result held = run_quirel(box.dir(), {"b.txt"});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int status = 0;
  waitpid(holder, &status, 0);
  ASSERT_TRUE(box.exists("held.flag")) << "the holder never started";
  EXPECT_EQ(held.status, 3);
  EXPECT_TRUE(is_error_line(held.err, "Replacement Committed, Next Run Will Complete It", "NEWS.BBS", ""));
  EXPECT_NE(held.err.find("held open by another program"), std::string::npos) << held.err;
  EXPECT_TRUE(box.exists("QUIREL.CMT"));
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), colour);
  std::printf("held-open newspaper: the run gave up after %.2f s (process start included)\n", seconds);

  Result next = run_quirel(box.dir(), {});
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.out.find("Completing Interrupted Newspaper Replacement\n"), std::string::npos) << next.out;
  for (const char* name : {"NEWS.BBS", "NEWS.CLR"}) {
    std::string now = box.read(name);
    EXPECT_EQ(now.find("Second headline"), now.rfind("Second headline")) << name << ": posted once";
    EXPECT_LT(now.find("Second headline"), now.find("Headline")) << name << ": newest first";
  }
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG", "a.txt", "b.txt", "held.flag"}));
}

}  // namespace
}  // namespace quirel::e2e

// Runs on a large pair, on a real terminal (a tmux pane), sent SIGINT,
// SIGTERM or SIGHUP at chosen moments: while waiting for another run's lock, while the
// working copies are being written, and at moments spread over a whole run.
// Each ends with 130 or 143 (or 0 when the signal came after the run's last
// step) with the cursor shown at row 15, and after one more run the pair is
// whole: the old one, or the new one with the article on top. Under wine
// SIGINT is what wine turns into a Ctrl+C event; a SIGTERM ends a wine
// process outright, as a kill would.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/pane.h"

namespace quirel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string title_block = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";

long size_of(const Sandbox& box, const std::string& name) {
  struct stat st;
  return stat(box.path(name).c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The pid the pane's quirel runs as, once it has started.
pid_t wait_for_pid(const Sandbox& box) {
  for (int i = 0; i < 400; ++i) {
    if (box.exists("pid")) {
      pid_t pid = static_cast<pid_t>(std::atol(box.read("pid").c_str()));
      if (pid > 0) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

class E2EStop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    ConfigLines config;
    config.keep_days = "32000";
    box.write("QUIREL.CFG", config.text());
    // A large pair: one article of 400,000 lines, about 30 MB a file.
    std::string text = "Long article\r\n";
    for (int line = 0; line < 400000; ++line)
      text += "Line " + std::to_string(line) + " of a long article, written to make the newspaper large.\r\n";
    box.write("long.txt", text);
    ASSERT_EQ(run_quirel(box.dir(), {"long.txt"}).status, 0);
    box.write("long.txt", "");
  }

  // Starts quirel with a new article in a pane; `when` decides, once the
  // pid is known, when to send `signal_number` (or not at all).
  struct Outcome {
    Pane pane;
    bool sent = false;
  };
  Outcome run_and_signal(const std::string& headline, int signal_number,
                         const std::function<bool(pid_t)>& when) {
    std::remove(box.path("pid").c_str());
    box.write("a.txt", headline + "\r\nThe body of " + headline + ".\r\n");
    // The shell writes its pid and becomes quirel, so that the signal goes
    // to quirel alone.
    std::string line = "sh -c 'echo $$ > pid; exec \"$@\"' sh " + shell_line(quirel_command({"a.txt"}));
    auto pane = std::async(std::launch::async, [&] { return run_in_pane(box, line); });
    Outcome outcome;
    if (pid_t pid = wait_for_pid(box); pid > 0 && when(pid)) outcome.sent = kill(pid, signal_number) == 0;
    outcome.pane = pane.get();
    std::remove(box.path("pid").c_str());
    return outcome;
  }

  // After one more run the pair is `before`, or `before` with `headline`'s
  // article on top.
  void expect_whole(const std::string& before_plain, const std::string& before_colour, const std::string& headline,
                    const std::string& label) {
    Result next = run_quirel(box.dir(), {});
    ASSERT_EQ(next.status, 0) << label << ": " << next.err;
    const std::string body_plain = before_plain.substr(title_block.size());
    const std::string body_colour = before_colour.substr(title_block.size());
    for (auto [name, body] : {std::pair{"NEWS.BBS", &body_plain}, std::pair{"NEWS.CLR", &body_colour}}) {
      std::string now = box.read(name);
      bool old_one = now == title_block + *body;
      bool new_one = now.size() > title_block.size() + body->size() && now.starts_with(title_block) &&
                     now.ends_with(*body) && now.find(headline, title_block.size()) < 600;
      EXPECT_TRUE(old_one || new_one) << label << ": " << name << " is neither the old nor the new one";
    }
    EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG", "a.txt", "long.txt"}))
        << label;
  }

  // One case: the status, the cursor, and the pair after one more run.
  void check(const Outcome& o, int signal_number, const std::string& before_plain,
             const std::string& before_colour, const std::string& headline, const std::string& label) {
    const int stopped = signal_number == SIGINT ? 130 : 143;
    EXPECT_TRUE(o.pane.status == stopped || o.pane.status == 0) << label << ": status " << o.pane.status;
    // A signal that comes before the program has set itself up (the
    // process starting, wine loading it) ends it before it shows anything.
    const bool shown = o.pane.rows.size() > 12 && o.pane.rows[3] == "QUIREL - Version 1.04";
    if (o.pane.status == stopped && shown) {
      EXPECT_EQ(o.pane.rows[12], "Run Stopped on Request") << label;
    }
    if (shown) {
      EXPECT_EQ(o.pane.cursor, "15,1 1") << label << ": the cursor is not shown where it should be";
    } else {
      // Ended before it hid the cursor; the pane's shell may have said
      // "Terminated" on its first line, so only the cursor's being shown
      // is the program's.
      EXPECT_TRUE(o.pane.cursor.ends_with(" 1")) << label << ": the cursor is hidden (" << o.pane.cursor << ")";
    }
    expect_whole(before_plain, before_colour, headline, label);
  }

  // The signals the binary under test can take: Ctrl+C alone under wine.
  static std::vector<int> stop_signals() {
    if (windows_binary()) return {SIGINT};
    return {SIGINT, SIGTERM, SIGHUP};
  }

  Sandbox box;
};

TEST_F(E2EStop, ASignalWhileWaitingForAnotherRunEndsTheWaitWithThePairUntouched) {
  if (windows_binary()) GTEST_SKIP() << "wine keeps its locks in its own server, apart from Linux locks";
  for (int signal_number : stop_signals()) {
    const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
    // The other run is this test, holding the lock.
    int held = open(box.path("QUIREL.LCK").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::string label = std::string(strsignal(signal_number)) + " while waiting";
    Outcome o = run_and_signal("Waiting run", signal_number, [&](pid_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return true;
    });
    close(held);
    std::remove(box.path("QUIREL.LCK").c_str());
    ASSERT_TRUE(o.sent) << label;
    EXPECT_EQ(o.pane.status, signal_number == SIGINT ? 130 : 143) << label;
    EXPECT_EQ(box.read("NEWS.BBS"), plain) << label;
    EXPECT_EQ(box.read("NEWS.CLR"), colour) << label;
    check(o, signal_number, plain, colour, "Waiting run", label);
  }
}

TEST_F(E2EStop, ASignalWhileTheWorkingCopiesAreWrittenLeavesTheOldPair) {
  const long full = size_of(box, "NEWS.BBS");
  for (int signal_number : stop_signals()) {
    const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
    std::string label = std::string(strsignal(signal_number)) + " while copying";
    Outcome o = run_and_signal("Copying run", signal_number, [&](pid_t) {
      // A tenth of the old newspaper copied: the run is in its carry-over.
      auto deadline = Clock::now() + std::chrono::seconds(10);
      while (size_of(box, "TEMP.BBS") < full / 10 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      return Clock::now() < deadline;
    });
    ASSERT_TRUE(o.sent) << label << ": the working copy never grew";
    EXPECT_EQ(o.pane.status, signal_number == SIGINT ? 130 : 143) << label;
    EXPECT_EQ(box.read("NEWS.BBS"), plain) << label;
    EXPECT_FALSE(box.exists("TEMP.BBS")) << label;
    check(o, signal_number, plain, colour, "Copying run", label);
  }
}

// A closed terminal sends its hangup twice, by the shell and by the system:
// the run stops once, as asked, and is not killed by the repeat. It waits
// on an article from a FIFO, so its spool, its lock and the hidden cursor
// are all there to be cleaned up.
TEST_F(E2EStop, AHangupSentTwiceStopsTheRunOnceAndCleansUp) {
  if (windows_binary()) GTEST_SKIP() << "a Windows program gets no hangup signal: its console's close is an event";
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  ASSERT_EQ(mkfifo(box.path("piped.txt").c_str(), 0644), 0);
  // The test holds the FIFO's write end, so the run reads the headline and
  // then waits for more.
  int writer = open(box.path("piped.txt").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  const std::string first = "Piped headline\r\nThe first line of a piped article.\r\n";
  ASSERT_EQ(write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::remove(box.path("pid").c_str());
  std::string line = "sh -c 'echo $$ > pid; exec \"$@\"' sh " + shell_line(quirel_command({"piped.txt"}));
  auto screen = std::async(std::launch::async, [&] { return run_in_pane(box, line); });
  pid_t pid = wait_for_pid(box);
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (size_of(box, "QUIREL.ART") < static_cast<long>(first.size()) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool spooling = Clock::now() < deadline;
  // The first hangup, then more while the run stops, until it is gone.
  const bool sent = pid > 0 && spooling && kill(pid, SIGHUP) == 0;
  int repeats = 0;
  for (auto until = Clock::now() + std::chrono::seconds(2); sent && Clock::now() < until; ++repeats) {
    std::this_thread::yield();
    if (kill(pid, SIGHUP) != 0) break;
  }
  Pane o = screen.get();
  close(writer);
  std::remove(box.path("pid").c_str());
  std::remove(box.path("piped.txt").c_str());
  ASSERT_TRUE(spooling) << "the run never spooled the piped article";
  ASSERT_TRUE(sent);
  EXPECT_EQ(o.status, 143) << "after " << repeats << " repeated hangups";
  ASSERT_GT(o.rows.size(), 12u);
  EXPECT_EQ(o.rows[12], "Run Stopped on Request");
  EXPECT_EQ(o.cursor, "15,1 1") << "the cursor is not shown where it should be";
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), colour);
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG", "long.txt"}))
      << "the spool, the lock or a working copy was left";
}

TEST_F(E2EStop, SignalsAtMomentsSpreadOverAWholeRunNeverLeaveAHalfPair) {
  auto t0 = Clock::now();
  box.write("a.txt", "Calibration\r\nbody\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
  const long run_us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
  const int moments = 12;
  int stopped = 0, completed = 0;
  for (int i = 0; i < moments; ++i) {
    const int signal_number = stop_signals()[i % stop_signals().size()];
    const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
    const std::string headline = "Moment run " + std::to_string(i);
    // From the start of the process to a little past a whole run.
    const long delay = run_us * 12 / 10 * i / (moments - 1);
    std::string label = std::string(strsignal(signal_number)) + " after " + std::to_string(delay / 1000) + " ms";
    Outcome o = run_and_signal(headline, signal_number, [&](pid_t) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      return true;
    });
    if (o.pane.status == 0) {
      ++completed;
    } else {
      ++stopped;
    }
    check(o, signal_number, plain, colour, headline, label);
  }
  std::printf("signals at %d moments of a %ld ms run: %d stopped it, %d came after its last step\n", moments,
              run_us / 1000, stopped, completed);
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace quirel::e2e

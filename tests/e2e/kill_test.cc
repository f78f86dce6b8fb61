// Real kills: runs on a large newspaper, each killed with SIGKILL at a
// random moment (a fixed seed). After every kill the pair as it stands is
// the old one or the new one, byte for byte, unless a commit is pending,
// which the next run completes; at the end the newspaper holds every article
// whose run committed, once, newest first.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

const std::string title_block = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";

std::string body_of(const std::string& newspaper) {
  return newspaper.starts_with(title_block) ? newspaper.substr(title_block.size()) : newspaper;
}

// The headline of the top article, read from the first lines only.
std::string top_headline(const std::string& newspaper) {
  std::size_t head = 0;
  for (int i = 0; i < 12 && head != std::string::npos; ++i) head = newspaper.find("\r\n", head + 2);
  std::vector<std::string> top = headlines_in(newspaper.substr(0, head));
  return top.empty() ? std::string() : top[0];
}

// True when `now` is `before` with one article on top headed `headline`.
bool is_before_plus(const std::string& now, const std::string& before, const std::string& headline) {
  std::string tail = body_of(before);
  return now.starts_with(title_block) && now.size() > title_block.size() + tail.size() && now.ends_with(tail) &&
         top_headline(now) == headline;
}

TEST(E2EKill, RandomKillsNeverLeaveAHalfReplacedOrDamagedPair) {
  if (windows_binary()) GTEST_SKIP() << "the kills are timed for a Linux binary";
  Sandbox box;
  ConfigLines config;
  config.keep_days = "32000";
  box.write("QUIREL.CFG", config.text());
  // A large newspaper: two long articles, about 2.5 MB a file.
  for (int i = 0; i < 2; ++i) {
    std::string text = "Long article " + std::to_string(i) + "\r\n";
    for (int line = 0; line < 16000; ++line)
      text += "Line " + std::to_string(line) + " of a long article, written to make the newspaper large.\r\n";
    box.write("long.txt", text);
    ASSERT_EQ(run_quirel(box.dir(), {"long.txt"}).status, 0);
  }
  std::vector<std::string> expected = {"Long article 1", "Long article 0"};

  // How long a whole run takes here, so that the kills fall across all of it.
  auto t0 = std::chrono::steady_clock::now();
  box.write("a.txt", "Calibration\r\nbody\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
  long run_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  expected.insert(expected.begin(), "Calibration");

  std::mt19937 random(19910601);
  std::uniform_int_distribution<long> delay(0, run_us * 11 / 10);
  // A few hundred runs; fewer where a run is slow (a sanitizer build), to
  // stay within about half a minute.
  const int runs = static_cast<int>(std::clamp(30000000L / std::max(run_us, 1L), 100L, 300L));
  int killed = 0, finished = 0, stood_old = 0, stood_new = 0, pending = 0;
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    std::string headline = "Kill run " + std::to_string(i);
    std::string plain_before = box.read("NEWS.BBS"), colour_before = box.read("NEWS.CLR");
    box.write("a.txt", headline + "\r\nThe body of " + headline + ".\r\n");
    pid_t pid = start_quirel(box.dir(), {"a.txt"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(pid, SIGKILL);
    bool was_killed = wait_for(pid) == 128 + SIGKILL;
    if (was_killed) ++killed;
    else ++finished;
    std::string label = headline + (was_killed ? " (killed)" : " (finished)");

    bool committed = box.exists("QUIREL.CMT");
    if (committed) {
      ++pending;
      Result r = run_quirel(box.dir(), {});
      ASSERT_EQ(r.status, 0) << label << ": " << r.err;
      EXPECT_NE(r.out.find("Completing Interrupted Newspaper Replacement"), std::string::npos) << label;
    }
    std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
    bool old_pair = plain == plain_before && colour == colour_before;
    bool new_pair = is_before_plus(plain, plain_before, headline) && is_before_plus(colour, colour_before, headline);
    if (committed) old_pair = false;  // a commit must be completed, never undone
    ASSERT_TRUE(old_pair || new_pair) << label << ": the pair is neither the old nor the new one";
    if (new_pair) {
      ++stood_new;
      expected.insert(expected.begin(), headline);
      // The rest was in step before; the new article's lines are checked.
      expect_pair_in_step(plain.substr(0, plain.size() - body_of(plain_before).size()),
                          colour.substr(0, colour.size() - body_of(colour_before).size()));
    } else {
      ++stood_old;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  Result last = run_quirel(box.dir(), {});
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(headlines_in(box.read("NEWS.BBS")), expected);
  EXPECT_EQ(headlines_in(box.read("NEWS.CLR")), expected);
  expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG", "a.txt", "long.txt"}));
  std::printf("kills: %d runs in %.1f s (a whole run takes %ld ms): %d killed, %d finished first; "
              "%d left the old pair, %d the new one, %d of those through a pending commit; newspaper %zu bytes\n",
              runs, seconds, run_us / 1000, killed, finished, stood_old, stood_new, pending,
              box.read("NEWS.BBS").size());
}

}  // namespace
}  // namespace quirel::e2e

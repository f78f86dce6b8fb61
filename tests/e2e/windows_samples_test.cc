// The two worked samples of the newspaper layout, a run on 1 June 1991 at
// 3:45 PM with the headline "Club meeting moved", written by the Linux
// quirel and, when the suite runs against another binary (quirel.exe under
// wine), by that one too: both must give the expected bytes, built here from
// the layout, byte for byte. The clock is set with faketime, in UTC.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

const std::string esc = "\x1B";

std::string rule(int n) { return std::string(static_cast<std::size_t>(n), '\xCD'); }

std::string prefix(int background, int foreground) {
  return esc + "[4" + std::to_string(background) + "m" + esc + "[3" + std::to_string(foreground) + "m";
}

const std::string headline = "Club meeting moved";
const std::string body[] = {"The club meets in the library from now on,", "same day, same hour."};

struct Pair {
  std::string plain, colour;
  std::string errors;  // what the run wrote to standard error
};

// The newspapers of a first run with the sample's article: colours box 4/3,
// headline 1/7, date line 0/6, body 2/5, no clear-screen line, no end mark.
Pair expected_samples() {
  const std::string title = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";
  const std::string stamp = "  Date: 6-1-91  Time: 3:45 PM";
  const std::string top = "      \xC9" + rule(20) + "\xBB";
  const std::string middle_left = rule(6) + "\xB9";
  const std::string middle_right = "\xCC" + rule(50);
  const std::string bottom = "      \xC8" + rule(20) + "\xBC";
  const std::string box = prefix(4, 3), text = prefix(1, 7), date = prefix(0, 6), lines = prefix(2, 5);

  Pair p;
  p.plain = title + top + stamp + "\r\n" + middle_left + " " + headline + " " + middle_right + "\r\n" + bottom + "\r\n";
  p.colour = title + box + top + date + stamp + "\r\n" + box + middle_left + text + " " + headline + " " + box +
             middle_right + "\r\n" + box + bottom + "\r\n";
  for (const std::string& line : body) {
    p.plain += line + "\r\n";
    p.colour += lines + line + "\r\n";
  }
  p.plain += "\r\n\r\n";
  p.colour += lines + "\r\n\r\n";
  return p;
}

bool have_faketime() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }

// Runs `quirel` (the words that start a binary) on the sample's article in a
// fresh directory, with the clock at `clock` in UTC (the sample's 1 June 1991,
// 3:45 PM unless given), and returns the newspapers it left there.
Pair run_sample(const std::vector<std::string>& quirel, int* status,
                const std::string& clock = "1991-06-01 15:45:00") {
  Sandbox box;
  ConfigLines config;
  config.clear_screen = "N";
  config.end_mark = "N";
  const char* colours[8] = {"4", "3", "1", "7", "0", "6", "2", "5"};
  for (int i = 0; i < 8; ++i) config.colours[i] = colours[i];
  box.write("QUIREL.CFG", config.text());
  std::string article = headline + "\r\n";
  for (const std::string& line : body) article += line + "\r\n";
  box.write("club.txt", article);

  std::string command = shell_line(quirel);
  // A runner started outside the fake clock first, so that anything it
  // leaves running for the next start (wine's server) keeps the true time.
  if (quirel.size() > 1) std::system((command + " --version </dev/null >/dev/null 2>&1").c_str());
  // The file times stay true, so that wine does not take its prefix for out
  // of date; the monotonic clock too, which its timeouts run on. A binary
  // built with AddressSanitizer accepts the clock library loaded before it.
  std::string line = "cd " + shell_quoted(box.dir()) +
                     " && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"" +
                     " TZ=UTC NO_FAKE_STAT=1 faketime -m --exclude-monotonic '" + clock + "' " + command +
                     " club.txt </dev/null >/dev/null 2>run.err";
  int rc = std::system(line.c_str());
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return Pair{box.read("NEWS.BBS"), box.read("NEWS.CLR"), box.read("run.err")};
}

TEST(E2EWorkedSamples, EachBinaryWritesBothSamplesOf1June1991ByteForByte) {
  if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
  Pair expected = expected_samples();
  // The sample's own measures: its plain lines, and the colour box lines
  // with ESC as one byte.
  std::vector<std::string> plain = split_lines(expected.plain), colour = split_lines(expected.colour);
  ASSERT_EQ(plain.size(), 10u);
  const std::size_t plain_lengths[] = {22, 0, 0, 57, 78, 28};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(plain[i].size(), plain_lengths[i]) << "plain line " << i;
  EXPECT_EQ(colour[3].size(), 77u);
  EXPECT_EQ(colour[4].size(), 108u);
  EXPECT_EQ(colour[5].size(), 38u);

  int status = -1;
  Pair linux_pair = run_sample(native_quirel_command({}), &status);
  EXPECT_EQ(status, 0) << linux_pair.errors;
  EXPECT_EQ(linux_pair.plain, expected.plain) << "the Linux binary's plain newspaper";
  EXPECT_EQ(linux_pair.colour, expected.colour) << "the Linux binary's colour newspaper";

  const char* binary = std::getenv("QUIREL_BINARY");
  if (!binary || !*binary) return;
  Pair other = run_sample(quirel_command({}), &status);
  EXPECT_EQ(status, 0) << other.errors;
  EXPECT_EQ(other.plain, expected.plain) << "the plain newspaper of " << binary;
  EXPECT_EQ(other.colour, expected.colour) << "the colour newspaper of " << binary;
  EXPECT_EQ(other.plain, linux_pair.plain) << "the two binaries' plain newspapers differ";
  EXPECT_EQ(other.colour, linux_pair.colour) << "the two binaries' colour newspapers differ";
}

// A 32-bit build with a 32-bit time_t reads a clock past January 2038 as
// the last second of 1969.
TEST(E2EWorkedSamples, ARunAfter2038StampsItsOwnDate) {
  if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
  int status = -1;
  Pair pair = run_sample(quirel_command({}), &status, "2040-03-01 10:00:00");
  EXPECT_EQ(status, 0) << pair.errors;
  EXPECT_NE(pair.plain.find("  Date: 3-1-40  Time: 10:00 AM\r\n"), std::string::npos) << pair.plain;
}

}  // namespace
}  // namespace quirel::e2e

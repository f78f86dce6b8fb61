// Counting line ends many bytes at a time gives what a byte-by-byte count
// gives, in every way this build can count, wherever the bytes stand and
// however many there are.
#include "io/line_ends.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace quirel {
namespace {

CountedLines step_by_step(std::string_view bytes, char before, std::size_t most) {
  CountedLines counted;
  for (std::size_t at = 0; at + line_step <= bytes.size(); at += line_step) {
    std::size_t lines = 0;
    bool lone = false;
    for (std::size_t i = at; i < at + line_step; ++i) {
      if (bytes[i] != '\n') continue;
      ++lines;
      if ((i == 0 ? before : bytes[i - 1]) != '\r') lone = true;
    }
    if (lone || counted.lines + lines >= most) break;
    counted.lines += lines;
    counted.bytes += line_step;
  }
  return counted;
}

void expect_counted(const std::string& bytes, char before, std::size_t most, const std::string& name) {
  const CountedLines want = step_by_step(bytes, before, most);
  const std::vector<LineStepCount> counts = line_step_counts();
  ASSERT_FALSE(counts.empty());
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const CountedLines got = counts[k](bytes, before, most);
    EXPECT_EQ(got.bytes, want.bytes) << name << ", way " << k;
    EXPECT_EQ(got.lines, want.lines) << name << ", way " << k;
  }
  const CountedLines used = count_line_steps(bytes, before, most);
  EXPECT_EQ(used.bytes, want.bytes) << name;
  EXPECT_EQ(used.lines, want.lines) << name;
}

std::string crlf_lines(int count, int longest) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::string(i % longest, 'a') + "\r\n";
  return s;
}

TEST(LineEnds, CountsAsStepByStep) {
  expect_counted("", '\n', SIZE_MAX, "nothing");
  expect_counted(std::string(line_step - 1, 'a'), '\n', SIZE_MAX, "less than a step");
  // A LF first takes its CR from the byte in front.
  const std::string lf_first = "\n" + crlf_lines(200, 9);
  expect_counted(lf_first, '\r', SIZE_MAX, "LF first after a CR");
  expect_counted(lf_first, 'a', SIZE_MAX, "LF first after a letter");
  EXPECT_GT(count_line_steps(lf_first, '\r', SIZE_MAX).bytes, 0u);
  EXPECT_EQ(count_line_steps(lf_first, 'a', SIZE_MAX).bytes, 0u);
  // One LF without its CR at every place of three steps.
  const std::string lines = crlf_lines(200, 7);
  ASSERT_GT(lines.size(), 3 * line_step);
  for (std::size_t at = 0; at < 3 * line_step; ++at) {
    if (lines[at] != '\r') continue;
    std::string bytes = lines;
    bytes[at] = 'x';
    expect_counted(bytes, '\n', SIZE_MAX, "lone LF after byte " + std::to_string(at));
  }
  // Every number of lines wanted up to all of them.
  for (std::size_t most = 0; most <= 210; ++most) expect_counted(lines, '\n', most, "most " + std::to_string(most));
  // Steps full of line ends, more than a byte counter holds over all.
  expect_counted(std::string(70000, '\n'), '\r', SIZE_MAX, "LFs alone");
  std::string crlf;
  for (int i = 0; i < 40000; ++i) crlf += "\r\n";
  expect_counted(crlf, '\n', SIZE_MAX, "40000 CR LF");
  // Lines at random, a few LFs without their CR among them.
  std::mt19937 random(19);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = round % 2 ? "\n" : "";
    const std::size_t size = random() % 3000;
    while (bytes.size() < size) {
      const char* pieces[] = {"\r\n", "\r\n", "ab", "a", "\r", "\n"};
      bytes += pieces[random() % (round % 4 == 0 ? 6 : 5)];
    }
    expect_counted(bytes, "\r\na"[round % 3], round % 5 ? SIZE_MAX : random() % 60,
                   "random round " + std::to_string(round));
  }
}


// The first of two bytes is found wherever it stands, before or after the
// other, in runs of every length around the widths read at once.
TEST(LineEnds, FindsTheFirstOfTwoBytes) {
  for (std::size_t size : {0, 1, 31, 32, 33, 127, 128, 129, 300, 1000}) {
    const std::string none(size, 'x');
    EXPECT_EQ(find_either(none, '\n', '\x1A'), size) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string bytes = none;
      bytes[at] = at % 2 ? '\n' : '\x1A';
      if (at + 5 < size) bytes[at + 5] = at % 2 ? '\x1A' : '\n';
      ASSERT_EQ(find_either(bytes, '\n', '\x1A'), at) << "size " << size << ", at " << at;
    }
  }
}

}  // namespace
}  // namespace quirel

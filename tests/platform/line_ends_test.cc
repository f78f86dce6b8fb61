// Counting line ends many bytes at a time gives what a byte-by-byte count
// gives, wherever the bytes stand and however many there are.
#include "platform/line_ends.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace quirel {
namespace {

LineEnds one_by_one(std::string_view bytes, char before) {
  LineEnds ends;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    ++ends.count;
    if ((i == 0 ? before : bytes[i - 1]) != '\r') ends.all_crlf = false;
  }
  return ends;
}

void expect_counted(const std::string& bytes, char before, const std::string& name) {
  LineEnds want = one_by_one(bytes, before), got = count_line_ends(bytes, before);
  EXPECT_EQ(got.count, want.count) << name;
  EXPECT_EQ(got.all_crlf, want.all_crlf) << name;
}

TEST(LineEnds, CountsAsByteByByte) {
  EXPECT_EQ(count_line_ends("", '\n').count, 0u);
  EXPECT_TRUE(count_line_ends("", '\n').all_crlf);
  // A LF first takes its CR from the byte in front.
  EXPECT_TRUE(count_line_ends("\nab\r\n", '\r').all_crlf);
  EXPECT_FALSE(count_line_ends("\nab\r\n", '\n').all_crlf);
  // One lone LF at every place of lines that fill several steps of every
  // width, the bytes starting at every alignment.
  const std::string lines = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += std::string(i % 7, 'a') + "\r\n";
    return s;
  }();
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (lines[at] != '\r') continue;
    std::string bytes = lines;
    bytes[at] = 'x';
    for (std::size_t skip : {0, 1, 5, 15})
      expect_counted(bytes.substr(skip), '\n', "lone LF after byte " + std::to_string(at) + ", from " + std::to_string(skip));
  }
  // More line ends than a byte counter holds.
  expect_counted(std::string(70000, '\n'), '\r', "70000 LFs");
  std::string crlf;
  for (int i = 0; i < 40000; ++i) crlf += "\r\n";
  expect_counted(crlf, '\n', "40000 CR LF");
  // Lines at random, a few LFs without their CR among them, and a LF first
  // as often as not.
  std::mt19937 random(19);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = round % 2 ? "\n" : "";
    while (bytes.size() < random() % 900) {
      const char* pieces[] = {"\r\n", "\r\n", "ab", "a", "\r", "\n"};
      bytes += pieces[random() % (round % 4 == 0 ? 6 : 5)];
    }
    expect_counted(bytes, "\r\na"[round % 3], "random round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace quirel

// Scanning line ends many bytes at a time gives what a line-by-line reading
// gives, in every way this build can scan, wherever the bytes stand and
// however many there are.
#include "io/line_ends.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace quirel {
namespace {

// The lines and marks a reading one line at a time finds.
ScannedLines line_by_line(std::string_view bytes, char before, std::size_t most, char mark,
                          std::vector<MarkedByte>* marks) {
  ScannedLines scanned;
  while (scanned.lines < most) {
    const std::size_t lf = bytes.find('\n', scanned.bytes);
    if (lf == std::string_view::npos) break;
    if ((lf == 0 ? before : bytes[lf - 1]) != '\r') break;
    for (std::size_t at = scanned.bytes; at < lf; ++at)
      if (bytes[at] == mark) marks->push_back(MarkedByte{at, scanned.lines, scanned.bytes});
    scanned.bytes = lf + 1;
    ++scanned.lines;
  }
  return scanned;
}

void expect_scanned(const std::string& bytes, char before, std::size_t most, const std::string& name,
                    char mark = '\xC9') {
  std::vector<MarkedByte> want_marks;
  const ScannedLines want = line_by_line(bytes, before, most, mark, &want_marks);
  const std::vector<LineScan> scans = line_scans();
  ASSERT_FALSE(scans.empty());
  for (std::size_t k = 0; k <= scans.size(); ++k) {
    const std::string way = k == scans.size() ? "scan_lines" : "way " + std::to_string(k);
    // Marks already in the list stay; those of the scan come after them.
    std::vector<MarkedByte> marks(1, MarkedByte{7, 7, 7});
    const ScannedLines got = k == scans.size() ? scan_lines(bytes, before, most, mark, &marks)
                                               : scans[k](bytes, before, most, mark, &marks);
    ASSERT_EQ(got.bytes, want.bytes) << name << ", " << way;
    ASSERT_EQ(got.lines, want.lines) << name << ", " << way;
    ASSERT_EQ(marks.size(), want_marks.size() + 1) << name << ", " << way;
    EXPECT_EQ(marks[0].at, 7u) << name << ", " << way;
    for (std::size_t i = 0; i < want_marks.size(); ++i) {
      EXPECT_EQ(marks[i + 1].at, want_marks[i].at) << name << ", " << way << ", mark " << i;
      EXPECT_EQ(marks[i + 1].line, want_marks[i].line) << name << ", " << way << ", mark " << i;
      EXPECT_EQ(marks[i + 1].line_start, want_marks[i].line_start) << name << ", " << way << ", mark " << i;
    }
    const ScannedLines unmarked = k == scans.size() ? scan_lines(bytes, before, most, mark, nullptr)
                                                    : scans[k](bytes, before, most, mark, nullptr);
    EXPECT_EQ(unmarked.bytes, want.bytes) << name << ", " << way << ", no marks";
  }
  // Where every line scanned begins, found from the marks.
  std::size_t start = 0;
  for (std::size_t line = 0; line <= want.lines; ++line) {
    ASSERT_EQ(start_of_line(bytes, line, want_marks), start) << name << ", line " << line;
    start = bytes.find('\n', start) + 1;
  }
}

std::string crlf_lines(int count, int longest) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::string(i % longest, 'a') + (i % 5 == 2 ? "\xC9" : "") + "\r\n";
  return s;
}

TEST(LineEnds, ScansAsALineByLineReading) {
  expect_scanned("", '\n', SIZE_MAX, "nothing");
  expect_scanned(std::string(63, 'a') + "\r\n", '\n', SIZE_MAX, "a line end across two chunks");
  expect_scanned("\xC9 no line end", '\n', SIZE_MAX, "a mark on a line not ended");
  // A LF first takes its CR from the byte in front.
  const std::string lf_first = "\n" + crlf_lines(200, 9);
  expect_scanned(lf_first, '\r', SIZE_MAX, "LF first after a CR");
  expect_scanned(lf_first, '\n', SIZE_MAX, "LF first at a line start");
  // One LF without its CR at every place of three chunks.
  const std::string lines = crlf_lines(200, 7);
  ASSERT_GT(lines.size(), 192u);
  for (std::size_t at = 0; at < 192; ++at) {
    if (lines[at] != '\r') continue;
    std::string bytes = lines;
    bytes[at] = 'x';
    expect_scanned(bytes, '\n', SIZE_MAX, "lone LF after byte " + std::to_string(at));
  }
  // Every number of lines wanted up to all of them.
  for (std::size_t most = 0; most <= 210; ++most) expect_scanned(lines, '\n', most, "most " + std::to_string(most));
  // Chunks full of line ends, and of marks.
  expect_scanned(std::string(70000, '\n'), '\r', SIZE_MAX, "LFs alone");
  std::string crlf;
  for (int i = 0; i < 40000; ++i) crlf += "\r\n";
  expect_scanned(crlf, '\n', SIZE_MAX, "40000 CR LF");
  expect_scanned(crlf, '\n', 39999, "40000 CR LF, one less wanted");
  expect_scanned(std::string(300, '\xC9') + "\r\n" + std::string(70, '\xC9') + "\r\n", '\n', SIZE_MAX, "marks only");
  expect_scanned(std::string(130, 'm') + "\r\nm\r\n", '\n', SIZE_MAX, "marks the letter m", 'm');
  // Lines at random, marks and a few LFs without their CR among them.
  std::mt19937 random(19);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = round % 2 ? "\n" : "";
    const std::size_t size = random() % 3000;
    while (bytes.size() < size) {
      const char* pieces[] = {"\r\n", "\r\n", "ab", "\xC9", "a", "\r", "\n"};
      bytes += pieces[random() % (round % 4 == 0 ? 7 : 6)];
    }
    expect_scanned(bytes, "\r\na"[round % 3], round % 5 ? SIZE_MAX : random() % 60,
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

// Going through the line ends of bytes already read, many bytes at a time, so
// that runs of lines can be copied as blocks with their number known and the
// few lines worth a look (a box top's ╔) found on the same pass.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quirel {

// A byte looked for among the lines scanned: where it stands, on which line
// (the line ends in front of it) and where that line begins.
struct MarkedByte {
  std::size_t at = 0;
  std::size_t line = 0;
  std::size_t line_start = 0;
};

struct ScannedLines {
  std::size_t bytes = 0;  // the whole lines scanned, with their line ends
  std::size_t lines = 0;
};

// The longest start of `bytes` made of whole lines that each end in CR LF, up
// to `most` of them: it ends at a line end, and before the first LF with no
// CR in front (`before` is the byte in front of the first; pass '\n' for a
// start of a line, so that a LF first is a line of its own with no CR). Each
// `mark` byte on those lines is appended to *marks, in order, when given.
ScannedLines scan_lines(std::string_view bytes, char before, std::size_t most, char mark,
                        std::vector<MarkedByte>* marks);

// Where the line after the first `lines` lines of `bytes` begins, for lines
// scan_lines() counted there; `marks` are the bytes it noted, which tell where
// some lines begin.
std::size_t start_of_line(std::string_view bytes, std::size_t lines, const std::vector<MarkedByte>& marks);

// The offset of the first byte of `bytes` that is `a` or `b`, or the size of
// `bytes` when there is none.
std::size_t find_either(std::string_view bytes, char a, char b);

// Every way of scanning that this build has for this processor, the one
// scan_lines() takes first; all give the same lines and marks.
using LineScan = ScannedLines (*)(std::string_view bytes, char before, std::size_t most, char mark,
                                  std::vector<MarkedByte>* marks);
std::vector<LineScan> line_scans();

}  // namespace quirel

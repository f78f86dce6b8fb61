// Counting the line ends of bytes already read, many bytes at a time, so that
// runs of lines can be copied as blocks with their number known.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quirel {

// The bytes a counted piece is made of whole steps of.
inline constexpr std::size_t line_step = 256;

struct CountedLines {
  std::size_t bytes = 0;  // a multiple of line_step
  std::size_t lines = 0;  // the LF bytes among them
};

// The longest start of `bytes`, in whole steps, whose LFs are fewer than
// `most` and each have a CR in front; `before` is the byte in front of the
// first (pass any other byte when there is none).
CountedLines count_line_steps(std::string_view bytes, char before, std::size_t most);

// The offset of the first byte of `bytes` that is `a` or `b`, or the size of
// `bytes` when there is none.
std::size_t find_either(std::string_view bytes, char a, char b);

// Every way of counting that this build has for this processor, the one
// count_line_steps() takes first; all give the same counts.
using LineStepCount = CountedLines (*)(std::string_view bytes, char before, std::size_t most);
std::vector<LineStepCount> line_step_counts();

}  // namespace quirel

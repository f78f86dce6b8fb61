// Counting the line ends of bytes already read, many bytes at a time, so that
// runs of lines can be copied as blocks with their number known.
#pragma once

#include <cstddef>
#include <string_view>

namespace quirel {

struct LineEnds {
  std::size_t count = 0;  // LF bytes
  bool all_crlf = true;   // every one of them has a CR in front
};

// The LFs of `bytes`; `before` is the byte in front of them, which a LF at the
// very start takes its CR from (pass any other byte when there is none).
LineEnds count_line_ends(std::string_view bytes, char before);

}  // namespace quirel

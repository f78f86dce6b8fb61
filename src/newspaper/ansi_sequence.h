// What counts as an ANSI sequence in a newspaper, defined once for every
// reader that leaves the sequences out of a line's text: ESC "[", then any
// parameter bytes (0x30-0x3F: digits, ";", "?" ...), then any intermediate
// bytes (0x20-0x2F), then one final byte (0x40-0x7E: "m" for colours, "J"
// for the clear screen ...), with at most `longest_sequence` bytes before
// the final one.
// Anything else that begins with ESC (ESC alone, a line end or another
// control byte inside, a sequence too long) is no sequence: its bytes are
// text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quirel::ansi {

// A sequence whose bytes before its final one are more is taken for text.
inline constexpr std::size_t longest_sequence = 32;

// Reads a line byte by byte and tells the sequences from the text.
class SequenceReader {
 public:
  enum class Step {
    text,      // the byte is text
    inside,    // the byte is held as part of a sequence begun
    complete,  // the byte ends the sequence held, which sequence() shows
    broken,    // the bytes held are no sequence but text (held()); the byte
               // fed was not taken and must be fed again
  };
  Step feed(char byte);
  // The bytes held: the sequence begun, or after complete or broken the
  // sequence or the text that was held. Cleared by the next feed.
  std::string_view held() const { return held_; }
  // True while a sequence is begun and not complete: at the end of the line
  // its bytes are text.
  bool holding() const { return !held_.empty() && !done_; }
  // Forgets a sequence begun: for the start of the next line.
  void reset() {
    held_.clear();
    done_ = false;
  }

 private:
  std::string held_;
  bool done_ = false;   // held_ is a whole sequence, or text given back
  bool after_intermediate_ = false;
};

// True when `sequence` (a whole sequence) sets colours only: ESC "[",
// digits and ";", then "m".
bool is_colour_sequence(std::string_view sequence);

// Appends the text of `line` (part of one line, no line end) to *out, with
// its sequences left out. `reader` carries a sequence begun from one part to
// the next; at the line's end call finish_line.
void append_visible(std::string_view line, SequenceReader* reader, std::string* out);
// Appends what a sequence begun and not complete held at the line's end:
// text.
void finish_line(SequenceReader* reader, std::string* out);

// The text of one whole line with its sequences left out.
std::string visible_text(std::string_view line);

}  // namespace quirel::ansi

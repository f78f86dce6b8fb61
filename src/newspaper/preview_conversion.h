// A newspaper's bytes as a caller's PC terminal shows them, in UTF-8: what
// quirel --preview writes, and what the page and the feed are made from.
#pragma once

#include <string>
#include <string_view>

#include "io/text_reader.h"
#include "newspaper/ansi_sequence.h"

namespace quirel {

// Turns newspaper bytes (code page 437) into UTF-8 text for a terminal,
// block by block, with memory that does not grow with the newspaper. The
// preview shows what the newspaper holds and never does what its text asks:
// - every byte becomes the UTF-8 of its glyph (cp437::glyphs), the control
//   bytes included, so the end mark 0x10 shows as ►, an ESC as ←; 0x00
//   shows as a blank;
// - only the controls of the layout act: a line end (CR LF, or LF alone)
//   becomes "\n"; in the colour newspaper a colour sequence (ESC "[", digits
//   and ";", then "m") passes through unchanged, and every other sequence
//   (ansi_sequence.h: a cursor move, the alternate screen, a request the
//   terminal would answer) and every ESC that begins none shows as its
//   glyphs; the clear-screen line at the start of the
//   file (the form feed of the plain newspaper, ESC "[2J" of the colour one)
//   clears the screen and homes the cursor on a terminal, as a caller's
//   terminal does, and is left out with its line end otherwise (a pipe into
//   a pager);
// - at the end the colours are reset if any sequence passed, and a last
//   line without line end (the end mark) gets one.
class PreviewConversion : public ByteConversion {
 public:
  enum class Newspaper { plain, colour };
  PreviewConversion(Newspaper newspaper, bool terminal) : colour_(newspaper == Newspaper::colour), terminal_(terminal) {}
  // Appends the text for the next newspaper bytes to *out.
  void convert(std::string_view bytes, std::string* out) override;
  // Appends what the end of the newspaper adds to *out.
  void finish(std::string* out) override;

 private:
  void take(unsigned char byte, std::string* out);
  void glyph(unsigned char byte, std::string* out);
  void line_end(std::string* out);
  void clear_screen(std::string* out);
  void sequence_done(std::string_view sequence, std::string* out);
  void shown_as_text(std::string_view bytes, std::string* out);

  bool colour_;
  bool terminal_;
  bool at_start_ = true;         // no byte taken yet
  bool skip_line_end_ = false;   // the clear-screen line was left out; its line end goes too
  bool cr_held_ = false;         // a CR whose LF may follow
  ansi::SequenceReader sequences_;  // in the colour newspaper
  bool sequence_at_start_ = false;  // the sequence held began the file
  bool coloured_ = false;        // a sequence has passed
  bool line_open_ = false;       // text since the last line end
};

}  // namespace quirel

/*
 * Takes the newspaper one byte at a time, with all that is pending kept in members, so a CR LF
 * pair or a sequence may be split between two blocks. Each byte first settles a held CR, then goes
 * through the sequence reader in a colour newspaper, and what is left over acts as a line end, a
 * clear screen or a glyph. The end of the newspaper has to be announced last, as it lets out what
 * is still held.
 */
#include "newspaper/preview_conversion.h"

#include "newspaper/ansi_sequence.h"
#include "newspaper/layout.h"
#include "text/cp437.h"

namespace quirel {
namespace {

constexpr std::string_view terminal_clear = "\x1B[2J\x1B[H";
constexpr std::string_view colour_reset = "\x1B[0m";

}  // namespace

void PreviewConversion::glyph(unsigned char byte, std::string* out) {
  if (byte == 0) {
    out->push_back(' ');
  } else {
    cp437::append_utf8(cp437::glyphs[byte], out);
  }
  line_open_ = true;
  // Text has come since the left-out clear screen, so the next line end belongs to that text and
  // must be written.
  skip_line_end_ = false;
}

void PreviewConversion::line_end(std::string* out) {
  if (skip_line_end_) {
    skip_line_end_ = false;
    return;
  }
  out->push_back('\n');
  line_open_ = false;
}

void PreviewConversion::clear_screen(std::string* out) {
  // On a terminal the line end that follows is still written; elsewhere it is swallowed once, so
  // that the output does not open with an empty line.
  if (terminal_)
    out->append(terminal_clear);
  else
    skip_line_end_ = true;
}

// A whole sequence: the clear screen at the start of the colour newspaper
// clears, a colour sequence passes, and any other shows as its glyphs.
void PreviewConversion::sequence_done(std::string_view sequence, std::string* out) {
  if (sequence_at_start_ && sequence == layout::colour_clear_screen) {
    clear_screen(out);
  } else if (ansi::is_colour_sequence(sequence)) {
    out->append(sequence);
    coloured_ = true;
    skip_line_end_ = false;
  } else {
    shown_as_text(sequence, out);
  }
}

// What begins with ESC and is no sequence shows as its glyphs.
void PreviewConversion::shown_as_text(std::string_view bytes, std::string* out) {
  for (char c : bytes) glyph(static_cast<unsigned char>(c), out);
}

void PreviewConversion::take(unsigned char byte, std::string* out) {
  bool first = at_start_;
  at_start_ = false;
  if (cr_held_) {
    cr_held_ = false;
    // CR CR LF gives one glyph for the first CR and one line end for the rest.
    if (byte == '\n') return line_end(out);
    glyph('\r', out);
  }
  if (colour_) {
    // Set only while nothing is held, as this byte may begin a sequence; its later bytes must not
    // overwrite the answer.
    if (!sequences_.holding()) sequence_at_start_ = first;
    switch (sequences_.feed(static_cast<char>(byte))) {
      case ansi::SequenceReader::Step::text:
        break;
      case ansi::SequenceReader::Step::inside:
        return;
      case ansi::SequenceReader::Step::complete:
        return sequence_done(sequences_.held(), out);
      case ansi::SequenceReader::Step::broken:
        shown_as_text(sequences_.held(), out);
        // The byte that broke it is fed again: it may begin a sequence.
        sequence_at_start_ = false;
        if (sequences_.feed(static_cast<char>(byte)) == ansi::SequenceReader::Step::inside) return;
        break;
    }
  }
  switch (byte) {
    case '\r':
      cr_held_ = true;
      return;
    case '\n':
      return line_end(out);
    case static_cast<unsigned char>(layout::form_feed):
      if (first && !colour_) return clear_screen(out);
      return glyph(byte, out);
    default:
      return glyph(byte, out);
  }
}

void PreviewConversion::convert(std::string_view bytes, std::string* out) {
  for (char c : bytes) take(static_cast<unsigned char>(c), out);
}

void PreviewConversion::finish(std::string* out) {
  if (cr_held_) glyph('\r', out);
  cr_held_ = false;
  if (sequences_.holding()) shown_as_text(sequences_.held(), out);
  sequences_.reset();
  if (coloured_) out->append(colour_reset);
  // Last, because the glyphs let out above may have opened the line.
  if (line_open_) line_end(out);
}

}  // namespace quirel

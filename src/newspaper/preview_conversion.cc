#include "newspaper/preview_conversion.h"

#include "newspaper/layout.h"
#include "text/cp437.h"

namespace quirel {
namespace {

constexpr std::string_view terminal_clear = "\x1B[2J\x1B[H";
constexpr std::string_view colour_reset = "\x1B[0m";
// An ESC "[" sequence longer than this is taken for text.
constexpr std::size_t longest_sequence = 32;

// A colour sequence is ESC "[", digits and semicolons, then "m".
bool colour_parameter(unsigned char b) { return (b >= '0' && b <= '9') || b == ';'; }
constexpr unsigned char colour_final = 'm';

}  // namespace

void PreviewConversion::glyph(unsigned char byte, std::string* out) {
  if (byte == 0) {
    out->push_back(' ');
  } else {
    cp437::append_utf8(cp437::glyphs[byte], out);
  }
  line_open_ = true;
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
  if (terminal_)
    out->append(terminal_clear);
  else
    skip_line_end_ = true;
}

void PreviewConversion::sequence_done(std::string* out) {
  if (sequence_at_start_ && sequence_ == layout::colour_clear_screen) {
    clear_screen(out);
  } else if (sequence_.back() == colour_final) {
    out->append(sequence_);
    coloured_ = true;
    skip_line_end_ = false;
  } else {
    return sequence_broken(out);
  }
  sequence_.clear();
}

// An ESC that begins no colour sequence shows as its glyph, and so does what
// followed it.
void PreviewConversion::sequence_broken(std::string* out) {
  for (char c : sequence_) glyph(static_cast<unsigned char>(c), out);
  sequence_.clear();
}

void PreviewConversion::take(unsigned char byte, std::string* out) {
  bool first = at_start_;
  at_start_ = false;
  if (cr_held_) {
    cr_held_ = false;
    if (byte == '\n') return line_end(out);
    glyph('\r', out);
  }
  if (!sequence_.empty()) {
    if (sequence_.size() == 1 ? byte == '[' : colour_parameter(byte)) {
      sequence_.push_back(static_cast<char>(byte));
      if (sequence_.size() > longest_sequence) sequence_broken(out);
      return;
    }
    // The clear-screen sequence at the start of the colour newspaper is
    // the only other one taken whole.
    if (sequence_.size() > 1 && (byte == colour_final || (byte == 'J' && sequence_at_start_))) {
      sequence_.push_back(static_cast<char>(byte));
      return sequence_done(out);
    }
    sequence_broken(out);
  }
  switch (byte) {
    case '\r':
      cr_held_ = true;
      return;
    case '\n':
      return line_end(out);
    case static_cast<unsigned char>(layout::escape):
      if (!colour_) return glyph(byte, out);
      sequence_.push_back(static_cast<char>(byte));
      sequence_at_start_ = first;
      return;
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
  sequence_broken(out);
  if (coloured_) out->append(colour_reset);
  if (line_open_) line_end(out);
}

}  // namespace quirel

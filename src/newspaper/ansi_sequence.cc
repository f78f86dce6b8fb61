/*
 * Separates terminal sequences from a line's text with a byte-fed state machine whose state
 * outlives each call, so a line may arrive in parts. append_visible() copies plain runs whole and
 * feeds the reader only from an ESC on; bytes that prove to be no sequence come back as text.
 * finish_line() must close a line before the reader meets the next.
 */
#include "newspaper/ansi_sequence.h"

#include "newspaper/layout.h"

namespace quirel::ansi {
namespace {

bool between(char byte, unsigned char low, unsigned char high) {
  const auto b = static_cast<unsigned char>(byte);
  return b >= low && b <= high;
}

}  // namespace

SequenceReader::Step SequenceReader::feed(char byte) {
  if (done_) reset();
  if (held_.empty()) {
    if (byte != layout::escape) return Step::text;
    held_.push_back(byte);
    after_intermediate_ = false;
    return Step::inside;
  }
  // Once an intermediate byte has come, a parameter byte breaks the sequence: ESC [ 1 space 2 is
  // text.
  const bool parameter = held_.size() > 1 && !after_intermediate_ && between(byte, 0x30, 0x3F);
  const bool intermediate = held_.size() > 1 && between(byte, 0x20, 0x2F);
  // With 32 bytes held no more are gathered, but a final byte still completes the sequence.
  if (held_.size() == 1 ? byte == '[' : (parameter || intermediate) && held_.size() < longest_sequence) {
    held_.push_back(byte);
    if (intermediate) after_intermediate_ = true;
    return Step::inside;
  }
  done_ = true;
  if (held_.size() > 1 && between(byte, 0x40, 0x7E)) {
    held_.push_back(byte);
    return Step::complete;
  }
  return Step::broken;
}

bool is_colour_sequence(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[0] != layout::escape || sequence[1] != '[' || sequence.back() != 'm')
    return false;
  // An empty middle passes, so ESC [ m counts too.
  for (char c : sequence.substr(2, sequence.size() - 3))
    if (!between(c, '0', '9') && c != ';') return false;
  return true;
}

void append_visible(std::string_view line, SequenceReader* reader, std::string* out) {
  for (std::size_t i = 0; i < line.size();) {
    // Text up to the next ESC goes in one piece.
    if (!reader->holding()) {
      const std::size_t escape = line.find(layout::escape, i);
      const std::size_t end = escape == std::string_view::npos ? line.size() : escape;
      out->append(line.substr(i, end - i));
      i = end;
      if (i == line.size()) break;
    }
    switch (reader->feed(line[i])) {
      case SequenceReader::Step::text:
        out->push_back(line[i]);
        break;
      case SequenceReader::Step::inside:
      case SequenceReader::Step::complete:
        break;
      // holding() is false from here, so plain copying resumes, and a refused ESC can begin a new
      // sequence.
      case SequenceReader::Step::broken:
        out->append(reader->held());
        continue;  // the byte is fed again
    }
    ++i;
  }
}

void finish_line(SequenceReader* reader, std::string* out) {
  if (reader->holding()) out->append(reader->held());
  reader->reset();
}

std::string visible_text(std::string_view line) {
  std::string out;
  SequenceReader reader;
  append_visible(line, &reader, &out);
  finish_line(&reader, &out);
  return out;
}

}  // namespace quirel::ansi

/*
 * Reads text line by line out of one buffer, dropping the CR of each CR LF and ending at the first
 * Ctrl-Z. fill() moves unread text to the front, appends a block, converted if there is a
 * conversion, and has decode() clean it in place. Bytes from pos_ to lim_ are ready; between
 * fills, at most one undecided CR waits from lim_ to raw_end_. start_line() only looks,
 * walk_line() consumes.
 */
#include "platform/text_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/text_writer.h"

namespace quirel {
namespace {
constexpr std::size_t block_size = 64 * 1024;
constexpr char ctrl_z = '\x1a';
}  // namespace

TextReader::TextReader(Env* env, FileId file) : env_(env), file_(file), buffer_(block_size) {}

TextReader::TextReader(Env* env, FileId file, std::unique_ptr<ByteConversion> conversion)
    : env_(env), file_(file), conversion_(std::move(conversion)), raw_(block_size), buffer_(block_size) {}

Status TextReader::read_converted(std::size_t* got) {
  converted_.clear();
  // A block may convert to nothing, and fill() takes zero bytes for the end of the file, so this
  // reads on until there is text or finish() has run.
  while (converted_.empty()) {
    if (conversion_done_) break;
    std::size_t n = 0;
    Status status = env_->read(file_, raw_.data(), raw_.size(), &n);
    if (!status.ok()) return status;
    if (n == 0) {
      conversion_->finish(&converted_);
      conversion_done_ = true;
    } else {
      conversion_->convert(std::string_view(raw_.data(), n), &converted_);
    }
  }
  if (buffer_.size() < raw_end_ + converted_.size()) buffer_.resize(raw_end_ + converted_.size());
  std::memcpy(buffer_.data() + raw_end_, converted_.data(), converted_.size());
  *got = converted_.size();
  return Status::success();
}

bool TextReader::fill() {
  if (failed()) return false;
  for (;;) {
    if (file_done_) {
      if (raw_end_ > lim_) {  // a CR held back at the very end stays a CR
        lim_ = raw_end_;
        return true;
      }
      at_end_ = true;
      return false;
    }
    if (pos_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, raw_end_ - pos_);
      lim_ -= pos_;
      raw_end_ -= pos_;
      pos_ = 0;
    }
    std::size_t got = 0;
    Status status = conversion_ ? read_converted(&got)
                                : env_->read(file_, buffer_.data() + raw_end_, buffer_.size() - raw_end_, &got);
    if (!status.ok()) {
      error_ = status;
      return false;
    }
    if (got == 0) {
      file_done_ = true;
      continue;
    }
    std::size_t old_lim = lim_;
    raw_end_ += got;
    decode();
    // A block that held only a CR adds no ready text yet, so the loop reads again.
    if (lim_ > old_lim) return true;
  }
}

void TextReader::decode() {
  char* base = buffer_.data();
  // The search covers a held CR too; with file_done_ set, a CR just before the Ctrl-Z is kept
  // instead of waiting.
  if (void* z = std::memchr(base + lim_, ctrl_z, raw_end_ - lim_)) {
    raw_end_ = static_cast<std::size_t>(static_cast<char*>(z) - base);
    file_done_ = true;
  }
  // Compacts in place, out never passing in: "a\r\nb\rc\r" becomes "a\nb\rc" with lim_ at 5, and
  // the last CR waits at 5 with raw_end_ at 6.
  std::size_t in = lim_;
  std::size_t out = lim_;
  while (in < raw_end_) {
    char* cr = static_cast<char*>(std::memchr(base + in, '\r', raw_end_ - in));
    std::size_t stop = cr ? static_cast<std::size_t>(cr - base) : raw_end_;
    if (out != in) std::memmove(base + out, base + in, stop - in);
    out += stop - in;
    in = stop;
    if (!cr) break;
    if (in + 1 == raw_end_ && !file_done_) {
      // Whether this CR ends a line is known only with the next block.
      base[out] = '\r';
      lim_ = out;
      raw_end_ = out + 1;
      return;
    }
    if (in + 1 < raw_end_ && base[in + 1] == '\n') {
      ++in;  // CR LF: only the LF is kept
      continue;
    }
    base[out++] = '\r';
    ++in;
  }
  lim_ = out;
  raw_end_ = out;
}

// Leaves pos_ alone, so the same line can still be copied or skipped. The view may stop short of
// the line's end once line_start_limit bytes are there, and it holds only until the next fill(),
// which moves the buffer.
bool TextReader::start_line(std::string_view* start) {
  for (;;) {
    const char* p = buffer_.data() + pos_;
    std::size_t avail = lim_ - pos_;
    const void* nl = std::memchr(p, '\n', avail);
    if (nl) {
      *start = std::string_view(p, static_cast<std::size_t>(static_cast<const char*>(nl) - p));
      return true;
    }
    if (avail >= line_start_limit) {
      *start = std::string_view(p, avail);
      return true;
    }
    if (!fill()) {
      if (failed() || avail == 0) return false;
      *start = std::string_view(buffer_.data() + pos_, lim_ - pos_);
      return true;
    }
  }
}

// Hands over the line in pieces, each valid only during its call, and consumes the LF without
// passing it on. A read error ends the walk as the end of the file does; failed() tells them
// apart.
template <typename Piece>
void TextReader::walk_line(Piece piece) {
  for (;;) {
    if (pos_ == lim_ && !fill()) return;
    const char* p = buffer_.data() + pos_;
    std::size_t avail = lim_ - pos_;
    const void* nl = std::memchr(p, '\n', avail);
    if (nl) {
      std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
      piece(std::string_view(p, n));
      pos_ += n + 1;
      return;
    }
    piece(std::string_view(p, avail));
    pos_ = lim_;
  }
}

void TextReader::copy_line(TextWriter* out) {
  walk_line([out](std::string_view piece) { out->write(piece); });
}

void TextReader::skip_line() {
  walk_line([](std::string_view) {});
}

// An empty line gives true and an empty string; false leaves *line untouched.
bool TextReader::read_line(std::string* line) {
  if (pos_ == lim_ && !fill()) return false;
  std::string text;
  walk_line([&text](std::string_view piece) { text.append(piece); });
  *line = std::move(text);
  return true;
}

}  // namespace quirel

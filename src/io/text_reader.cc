#include "io/text_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/line_ends.h"
#include "io/text_writer.h"

namespace quirel {

TextReader::TextReader(ByteSource* source) : source_(source), buffer_(read_block + read_spare) {}

TextReader::TextReader(ByteSource* source, std::unique_ptr<ByteConversion> conversion)
    : source_(source), conversion_(std::move(conversion)), raw_(block_size), buffer_(block_size) {}

TextReader::TextReader(std::unique_ptr<ByteSource> source) : TextReader(source.get()) {
  owned_source_ = std::move(source);
}

TextReader::TextReader(std::unique_ptr<ByteSource> source, std::unique_ptr<ByteConversion> conversion)
    : TextReader(source.get(), std::move(conversion)) {
  owned_source_ = std::move(source);
}

Status TextReader::read_converted(std::size_t* got) {
  converted_.clear();
  while (converted_.empty()) {
    if (conversion_done_) break;
    std::size_t n = 0;
    Status status = source_->read(raw_.data(), raw_.size(), &n);
    if (!status.ok()) return status;
    if (n == 0) {
      conversion_->finish(&converted_);
      conversion_done_ = true;
    } else {
      conversion_->convert(std::string_view(raw_.data(), n), &converted_);
    }
  }
  if (buffer_.size() < end_ + converted_.size()) buffer_.resize(end_ + converted_.size());
  std::memcpy(buffer_.data() + end_, converted_.data(), converted_.size());
  *got = converted_.size();
  return Status();
}

bool TextReader::fill() {
  if (failed() || file_done_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    line_end_ = 0;
    pos_ = 0;
  }
  const void* kept_lf = std::memchr(buffer_.data(), '\n', end_);
  first_lf_ = kept_lf ? static_cast<std::size_t>(static_cast<const char*>(kept_lf) - buffer_.data()) : end_;
  std::size_t got = 0;
  Status status = conversion_ ? read_converted(&got)
                              : source_->read(buffer_.data() + end_, read_size(), &got);
  if (!conversion_) file_offset_ += got;
  if (!status.ok()) {
    error_ = status;
    return false;
  }
  // The new bytes end at a Ctrl-Z; the first LF is noted on the way, so that
  // a long line is looked through once.
  char* fresh = buffer_.data() + end_;
  std::size_t first = find_either(std::string_view(fresh, got), '\n', ctrl_z);
  std::size_t z = first;
  if (first < got && fresh[first] == '\n') {
    const void* later = std::memchr(fresh + first, ctrl_z, got - first);
    z = later ? static_cast<std::size_t>(static_cast<const char*>(later) - fresh) : got;
  }
  if (z < got || got == 0) file_done_ = true;
  got = std::min(got, z);
  if (first_lf_ == end_) first_lf_ = end_ + std::min(first, got);
  end_ += got;
  return got > 0;
}

std::size_t TextReader::read_size() const {
  // Up to the next whole block of the file: a read that starts inside a page
  // costs the system a good deal more than one that starts on its edge.
  // The first read ends at the first block's edge (first_read).
  const std::size_t block = file_offset_ < first_read ? first_read : read_block;
  const std::size_t to_block_end = block - static_cast<std::size_t>(file_offset_ % block);
  return std::min(buffer_.size() - end_, to_block_end);
}

const char* TextReader::next_lf() const {
  if (pos_ <= first_lf_) return first_lf_ < end_ ? buffer_.data() + first_lf_ : nullptr;
  return static_cast<const char*>(std::memchr(buffer_.data() + pos_, '\n', end_ - pos_));
}

bool TextReader::more() {
  if (fill()) return true;
  if (!failed() && pos_ == end_) at_end_ = true;
  return false;
}

int TextReader::get_near_end() {
  while (end_ - pos_ < 2 && more()) {
  }
  if (pos_ == end_) return -1;
  char c = buffer_[pos_++];
  if (c == '\r' && pos_ < end_ && buffer_[pos_] == '\n') c = buffer_[pos_++];
  return static_cast<unsigned char>(c);
}

bool TextReader::start_line(std::string_view* start) {
  for (;;) {
    const char* p = buffer_.data() + pos_;
    std::size_t avail = end_ - pos_;
    if (const char* nl = next_lf()) {
      std::size_t n = static_cast<std::size_t>(nl - p);
      line_end_ = pos_ + n + 1;
      if (n > 0 && p[n - 1] == '\r') --n;
      *start = std::string_view(p, n);
      return true;
    }
    line_end_ = 0;
    // Without a LF in view there is no CR LF either, except one whose LF is
    // still unread.
    std::size_t shown = avail > 0 && p[avail - 1] == '\r' && !file_done_ ? avail - 1 : avail;
    if (shown >= line_start_limit) {
      *start = std::string_view(p, shown);
      return true;
    }
    if (!more()) {
      if (failed() || avail == 0) return false;
      *start = std::string_view(buffer_.data() + pos_, end_ - pos_);
      return true;
    }
  }
}

template <typename Piece>
void TextReader::walk_line(Piece piece) {
  line_end_ = 0;
  // A line longer than what is read goes on in whole blocks of the file,
  // each handed on as it stands.
  for (;;) {
    if (pos_ == end_ && !more()) return;
    const char* p = buffer_.data() + pos_;
    std::size_t avail = end_ - pos_;
    if (const char* nl = next_lf()) {
      std::size_t n = static_cast<std::size_t>(nl - p);
      piece(std::string_view(p, n > 0 && p[n - 1] == '\r' ? n - 1 : n));
      pos_ += n + 1;
      return;
    }
    // A CR at the end of what is read may begin a CR LF: it waits for the
    // next block, unless the file is done.
    std::size_t n = p[avail - 1] == '\r' && !file_done_ ? avail - 1 : avail;
    piece(std::string_view(p, n));
    pos_ += n;
    if (pos_ < end_) {
      if (more()) continue;
      if (failed()) return;
      piece(std::string_view(buffer_.data() + pos_, end_ - pos_));  // the file ends in this CR
      pos_ = end_;
    }
  }
}

void TextReader::copy_line(TextWriter* out) {
  if (line_end_ > pos_) {
    // The line as read, its CR LF included, is what the writer would make of
    // it; a line that ends in a LF alone gets its CR.
    const char* p = buffer_.data() + pos_;
    std::size_t n = line_end_ - pos_;
    if (n >= 2 && p[n - 2] == '\r') {
      out->write_raw(std::string_view(p, n));
    } else {
      out->write_raw(std::string_view(p, n - 1));
      out->end_line();
    }
    pos_ = line_end_;
    line_end_ = 0;
    return;
  }
  walk_line([out](std::string_view piece) { out->write_raw(piece); });
  out->end_line();
}

void TextReader::skip_line() {
  walk_line([](std::string_view) {});
}

std::string_view TextReader::read_ahead_lines(std::size_t most, char mark, std::vector<MarkedByte>* marks,
                                              std::size_t* count) const {
  const std::string_view view(buffer_.data() + pos_, end_ - pos_);
  if (marks) marks->clear();
  const ScannedLines scanned = scan_lines(view, '\n', most, mark, marks);
  *count = scanned.lines;
  return view.substr(0, scanned.bytes);
}

bool TextReader::read_line(std::string* line) {
  if (pos_ == end_ && !more()) return false;
  std::string text;
  walk_line([&text](std::string_view piece) { text.append(piece); });
  *line = std::move(text);
  return true;
}

}  // namespace quirel

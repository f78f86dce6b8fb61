#include "io/text_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/line_ends.h"
#include "io/text_writer.h"

namespace quirel {

TextReader::TextReader(ByteSource* source) : source_(source), buffer_(block_size) {}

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

bool TextReader::fill(std::size_t most) {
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
                              : source_->read(buffer_.data() + end_, std::min(most, buffer_.size() - end_), &got);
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

const char* TextReader::next_lf() const {
  if (pos_ <= first_lf_) return first_lf_ < end_ ? buffer_.data() + first_lf_ : nullptr;
  return static_cast<const char*>(std::memchr(buffer_.data() + pos_, '\n', end_ - pos_));
}

bool TextReader::more(std::size_t most) {
  if (fill(most)) return true;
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
void TextReader::walk_line(Piece piece, const TextWriter* out) {
  line_end_ = 0;
  // Once a piece of half a block has gone without a line end, the next read
  // takes just what fills the block of `out`: the blocks read after it then
  // go to the file as they are, without being copied.
  bool long_line = false;
  for (;;) {
    if (pos_ == end_ && !more(long_line && out ? out->block_room() : SIZE_MAX)) return;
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
    if (n >= block_size / 2) long_line = true;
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
  walk_line([out](std::string_view piece) { out->write_raw(piece); }, out);
  out->end_line();
}

void TextReader::skip_line() {
  walk_line([](std::string_view) {});
}

namespace {

// The start of the first line in [begin, end) that `mark` stops at, or end;
// begin starts a line. A marked line whose end is not in view is taken as
// one to stop at: no piece reaches past it anyway.
const char* first_marked_line(const char* begin, const char* end, const TextReader::LineMark& mark) {
  std::size_t from = mark.column;
  const std::size_t size = static_cast<std::size_t>(end - begin);
  while (from < size) {
    const void* found = std::memchr(begin + from, mark.byte, size - from);
    if (!found) break;
    const char* hit = static_cast<const char*>(found);
    const char* start = hit - mark.column;
    if ((start == begin || start[-1] == '\n') && !std::memchr(start, '\n', mark.column)) {
      const void* lf = std::memchr(hit, '\n', static_cast<std::size_t>(end - hit));
      if (!lf) return start;
      std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
      if (n > 0 && start[n - 1] == '\r') --n;
      if (mark.stop(std::string_view(start, n))) return start;
    }
    from = static_cast<std::size_t>(hit - begin) + 1;
  }
  return end;
}

}  // namespace

std::string_view TextReader::read_ahead_lines(std::size_t most, const LineMark* stop, std::size_t* count) const {
  const char* begin = buffer_.data() + pos_;
  const char* end = buffer_.data() + end_;
  // Whole steps are counted at once while they hold fewer lines than are
  // wanted, all in CR LF; this may stop inside a line.
  CountedLines counted = count_line_steps(std::string_view(begin, static_cast<std::size_t>(end - begin)), '\n', most);
  const char* p = begin + counted.bytes;
  std::size_t lines = counted.lines;
  // The rest line by line, up to a line end.
  bool at_line_end = p == begin || p[-1] == '\n';
  while (lines < most) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!nl) break;
    const char* lf = static_cast<const char*>(nl);
    if (lf == begin || lf[-1] != '\r') break;
    p = lf + 1;
    at_line_end = true;
    ++lines;
  }
  // Back from inside a line to the end of the last one counted.
  if (!at_line_end)
    while (p > begin && p[-1] != '\n') --p;
  // The lines to stop at are looked for among those counted only, so that
  // `stop` is shown each line once however far the bytes in view reach; the
  // piece then ends at the first, and holds the lines in front of it.
  if (stop) {
    const char* marked = first_marked_line(begin, p, *stop);
    if (marked < p) {
      p = marked;
      lines = static_cast<std::size_t>(std::count(begin, p, '\n'));
    }
  }
  *count = lines;
  return std::string_view(begin, static_cast<std::size_t>(p - begin));
}

bool TextReader::read_line(std::string* line) {
  if (pos_ == end_ && !more()) return false;
  std::string text;
  walk_line([&text](std::string_view piece) { text.append(piece); });
  *line = std::move(text);
  return true;
}

}  // namespace quirel

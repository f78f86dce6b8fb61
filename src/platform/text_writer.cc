/*
 * Gathers text in a buffer and hands it to the sink in large writes, with each LF replaced by a
 * call of end_line(). The first error stays in error_ and stops further writes to the sink; bytes
 * short of a full buffer wait for flush().
 */
#include "platform/text_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/file_stream.h"

namespace quirel {
namespace {
// A large newspaper goes to the disk while it is still being written.
constexpr std::size_t writeback_stride = 4 * 1024 * 1024;
}  // namespace

TextWriter::TextWriter(ByteSink* sink) : sink_(sink), buffer_(block_size) {}

TextWriter::TextWriter(Env* env, FileId file) : TextWriter(nullptr) {
  owned_sink_ = std::make_unique<FileSink>(env, file);
  sink_ = owned_sink_.get();
}

void TextWriter::write(std::string_view text) {
  while (!text.empty()) {
    const void* nl = std::memchr(text.data(), '\n', text.size());
    if (!nl) {
      put(text.data(), text.size());
      return;
    }
    std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
    put(text.data(), n);
    end_line();
    text.remove_prefix(n + 1);
  }
}

void TextWriter::put_blocks(const char* bytes, std::size_t size) {
  while (size > 0 && !failed()) {
    // Whole blocks skip the copy, but only when nothing is buffered, or they would overtake
    // earlier bytes. With a buffer of 100, 250 bytes send 200 directly and leave 50 to be copied.
    if (used_ == 0 && size >= buffer_.size()) {
      std::size_t whole = size - size % buffer_.size();
      error_ = sink_->write(std::string_view(bytes, whole));
      note_written(whole);
      bytes += whole;
      size -= whole;
      continue;
    }
    std::size_t n = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
    if (used_ == buffer_.size()) flush();
  }
}

Status TextWriter::flush() {
  if (!failed() && used_ > 0) {
    error_ = sink_->write(std::string_view(buffer_.data(), used_));
    note_written(used_);
    // Emptied even when the write failed, so the same bytes are not sent twice.
    used_ = 0;
  }
  return error_;
}

void TextWriter::note_written(std::size_t size) {
  unsynced_ += size;
  if (unsynced_ < writeback_stride || failed()) return;
  sink_->start_writeback();
  unsynced_ = 0;
}

}  // namespace quirel

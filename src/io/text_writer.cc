#include "io/text_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>


namespace quirel {
namespace {
// A large newspaper goes to the disk while it is still being written.
constexpr std::size_t writeback_stride = 4 * 1024 * 1024;
}  // namespace

TextWriter::TextWriter(ByteSink* sink) : sink_(sink), buffer_(block_size) {}

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink) : TextWriter(sink.get()) { owned_sink_ = std::move(sink); }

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
  if (failed()) return;
  // The block gathered so far goes out in one write with what fills it and
  // the whole blocks after that; only the rest is gathered for the next.
  const std::size_t whole = (used_ + size) / buffer_.size() * buffer_.size();
  const std::size_t taken = whole - used_;
  error_ = used_ > 0 ? sink_->write_two(std::string_view(buffer_.data(), used_), std::string_view(bytes, taken))
                     : sink_->write(std::string_view(bytes, taken));
  used_ = 0;
  note_written(whole);
  if (failed()) return;
  std::memcpy(buffer_.data(), bytes + taken, size - taken);
  used_ = size - taken;
}

Status TextWriter::flush() {
  if (!failed() && used_ > 0) {
    error_ = sink_->write(std::string_view(buffer_.data(), used_));
    note_written(used_);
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

#include "platform/text_writer.h"

#include <cstring>

namespace quirel {
namespace {
constexpr std::size_t block_size = 64 * 1024;
}  // namespace

TextWriter::TextWriter(Env* env, FileId file) : env_(env), file_(file), buffer_(block_size) {}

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

void TextWriter::put(const char* bytes, std::size_t size) {
  if (failed()) return;
  if (used_ + size > buffer_.size()) {
    if (!flush().ok()) return;
    if (size >= buffer_.size()) {
      error_ = env_->write(file_, std::string_view(bytes, size));
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, bytes, size);
  used_ += size;
}

Status TextWriter::flush() {
  if (!failed() && used_ > 0) {
    error_ = env_->write(file_, std::string_view(buffer_.data(), used_));
    used_ = 0;
  }
  return error_;
}

}  // namespace quirel

// A file of an Env as a byte source or sink: either kept (closed with the
// stream) or only used (the caller's File, which must outlive the stream).
#pragma once

#include "io/byte_stream.h"
#include "platform/file.h"

namespace quirel {

class FileSource : public ByteSource {
 public:
  // Reads `file`, which stays the caller's.
  explicit FileSource(const File* file) : file_(file) {}
  // Reads `file` and keeps it.
  explicit FileSource(File&& file) : owned_(std::move(file)), file_(&owned_) {}
  Status read(char* buffer, std::size_t size, std::size_t* got) override { return file_->read(buffer, size, got); }
  // The file it reads.
  const File& file() const { return *file_; }

 private:
  File owned_;
  const File* file_;
};

class FileSink : public ByteSink {
 public:
  // Writes to `file`, which stays the caller's.
  explicit FileSink(File* file) : file_(file) {}
  // Writes to `file` and keeps it.
  explicit FileSink(File&& file) : owned_(std::move(file)), file_(&owned_) {}
  Status write(std::string_view bytes) override { return file_->write(bytes); }
  Status write_two(std::string_view first, std::string_view second) override {
    return file_->env()->write_two(file_->id(), first, second);
  }
  void reserve(std::uint64_t size) override { file_->env()->reserve(file_->id(), size); }
  void start_writeback() override { file_->env()->start_writeback(file_->id()); }
  Status sync() override { return file_->sync(); }
  Status close() override { return file_->close(); }

 private:
  File owned_;
  File* file_;
};

}  // namespace quirel

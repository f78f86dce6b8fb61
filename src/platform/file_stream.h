// A file of an Env as a byte source or sink. Neither closes the file.
#pragma once

#include "io/byte_stream.h"
#include "platform/env.h"

namespace quirel {

class FileSource : public ByteSource {
 public:
  FileSource(Env* env, FileId file) : env_(env), file_(file) {}
  Status read(char* buffer, std::size_t size, std::size_t* got) override {
    return env_->read(file_, buffer, size, got);
  }

 private:
  Env* env_;
  FileId file_;
};

class FileSink : public ByteSink {
 public:
  FileSink(Env* env, FileId file) : env_(env), file_(file) {}
  Status write(std::string_view bytes) override { return env_->write(file_, bytes); }
  Status write_two(std::string_view first, std::string_view second) override {
    return env_->write_two(file_, first, second);
  }
  void start_writeback() override { env_->start_writeback(file_); }

 private:
  Env* env_;
  FileId file_;
};

}  // namespace quirel

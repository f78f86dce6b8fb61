// Byte sources and sinks that behave as files can: reads that give fewer
// bytes than asked, a read that fails part way through a file, a write that
// fails when the disk is full. They hold their bytes in memory and know no
// Env.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "io/byte_stream.h"

namespace quirel::testing {

// Reads the bytes it holds, at most `most` bytes at a time (0: as many as
// asked), as a pipe or a network file system does.
class ShortSource : public ByteSource {
 public:
  explicit ShortSource(std::string bytes, std::size_t most = 0) : bytes_(std::move(bytes)), most_(most) {}
  Status read(char* buffer, std::size_t size, std::size_t* got) override {
    ++reads_;
    *got = std::min({size, bytes_.size() - at_, most_ ? most_ : size});
    std::memcpy(buffer, bytes_.data() + at_, *got);
    at_ += *got;
    return Status();
  }
  // The reads that succeeded, and the bytes they gave.
  int reads() const { return reads_; }
  std::size_t bytes_read() const { return at_; }

 private:
  std::string bytes_;
  std::size_t most_;
  std::size_t at_ = 0;
  int reads_ = 0;
};

// A ShortSource whose reads fail, every one of them, once `good_reads`
// reads have succeeded (a negative count: none fails), as a disk with a bad
// sector does.
class FailingSource : public ShortSource {
 public:
  FailingSource(std::string bytes, std::size_t most, int good_reads, std::string reason = "Input/output error")
      : ShortSource(std::move(bytes), most), good_reads_(good_reads), reason_(std::move(reason)) {}
  Status read(char* buffer, std::size_t size, std::size_t* got) override {
    if (good_reads_ >= 0 && reads() >= good_reads_) {
      *got = 0;
      return Status::failed(reason_);
    }
    return ShortSource::read(buffer, size, got);
  }

 private:
  int good_reads_;
  std::string reason_;
};

// Appends what is written to a string until `room` bytes are there; the
// write that goes beyond keeps what fits and fails, and so does every later
// one, as on a full disk.
class FailingSink : public ByteSink {
 public:
  FailingSink(std::string* bytes, std::size_t room, std::string reason = "No space left on device")
      : bytes_(bytes), room_(room), reason_(std::move(reason)) {}
  Status write(std::string_view bytes) override {
    ++writes_;
    const std::size_t fits = std::min(bytes.size(), room_ - std::min(room_, bytes_->size()));
    bytes_->append(bytes.substr(0, fits));
    return fits == bytes.size() ? Status() : Status::failed(reason_);
  }
  int writes() const { return writes_; }

 private:
  std::string* bytes_;
  std::size_t room_;
  std::string reason_;
  int writes_ = 0;
};

}  // namespace quirel::testing

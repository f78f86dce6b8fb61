// Where the text streams take their bytes from and give them to: a file of
// an Env, or bytes in memory, so that what reads and writes text works the
// same on either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "io/status.h"

namespace quirel {

// The size of every block a file is read or written in.
inline constexpr std::size_t block_size = 64 * 1024;

// The byte that ends a text: what follows a Ctrl-Z is never read as text.
inline constexpr char ctrl_z = '\x1A';

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; *got is 0 only at the end.
  virtual Status read(char* buffer, std::size_t size, std::size_t* got) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`, or fails.
  virtual Status write(std::string_view bytes) = 0;
  // Writes all of `first`, then all of `second`.
  virtual Status write_two(std::string_view first, std::string_view second) {
    Status status = write(first);
    return status.ok() ? write(second) : status;
  }
  // Sets aside room for `size` bytes in all, where that makes writing them
  // faster. Only a hint.
  virtual void reserve(std::uint64_t) {}
  // Lets what was written so far start its way to the disk. Only a hint.
  virtual void start_writeback() {}
  // Makes what was written durable; a sink in memory has nothing to do.
  virtual Status sync() { return Status(); }
  // Lets go of where the bytes go, with what that reports (some file
  // systems tell a full disk only then); nothing is written after it.
  virtual Status close() { return Status(); }
};

// Bytes in memory, read from the first on; they must outlive the source.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
  Status read(char* buffer, std::size_t size, std::size_t* got) override;

 private:
  std::string_view bytes_;
};

// Appends what is written to a string.
class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string* bytes) : bytes_(bytes) {}
  Status write(std::string_view bytes) override {
    bytes_->append(bytes);
    return Status();
  }

 private:
  std::string* bytes_;
};

// Reads `source` block by block to its end, handing each block to `take`,
// and stops early when `take` returns false. Returns the failure of a read,
// or ok.
Status read_blocks(ByteSource* source, const std::function<bool(std::string_view block)>& take);

}  // namespace quirel

// Writing bytes as a text stream: each line end (0x0A) becomes CR LF, no
// other byte is changed and nothing is added at the end. Output is gathered
// in a block and written when the block is full or on flush().
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "io/byte_stream.h"

namespace quirel {


class TextWriter {
 public:
  // Writes to `sink`, which must outlive the writer.
  explicit TextWriter(ByteSink* sink);
  // Writes to `sink`, which the writer keeps.
  explicit TextWriter(std::unique_ptr<ByteSink> sink);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Where it writes, to sync and close once flushed.
  ByteSink* sink() const { return sink_; }

  // Writes `text`; every 0x0A in it ends a line.
  void write(std::string_view text);
  // Writes `bytes` as they are: a CR LF in them is a line end as on disk.
  void write_raw(std::string_view bytes) { put(bytes.data(), bytes.size()); }
  // Ends the current line.
  void end_line() { put("\r\n", 2); }
  // Hands everything written so far to the file.
  Status flush();

  // After the first failure nothing more is written; the failure is kept.
  bool failed() const { return !error_.ok(); }
  const Status& error() const { return error_; }

 private:
  void put(const char* bytes, std::size_t size) {
    if (size < buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, bytes, size);
      used_ += size;
      return;
    }
    put_blocks(bytes, size);
  }
  // put() of what fills the block: every write but the last is a whole
  // number of blocks, and the bytes of a large put are written from where
  // they are, not copied first.
  void put_blocks(const char* bytes, std::size_t size);
  // Counts `size` bytes handed to the file, starting their way to the disk
  // every few megabytes.
  void note_written(std::size_t size);

  std::unique_ptr<ByteSink> owned_sink_;  // when given to keep
  ByteSink* sink_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::size_t unsynced_ = 0;  // written since the last start_writeback
  Status error_;
};

}  // namespace quirel

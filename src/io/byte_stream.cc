/*
 * Serves bytes from memory and drains a source in blocks of block_size.
 */
#include "io/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quirel {

Status StringSource::read(char* buffer, std::size_t size, std::size_t* got) {
  *got = std::min(size, bytes_.size());
  std::memcpy(buffer, bytes_.data(), *got);
  // Once the view is empty, *got is 0, which read_blocks takes as the end.
  bytes_.remove_prefix(*got);
  return Status();
}

Status read_blocks(ByteSource* source, const std::function<bool(std::string_view block)>& take) {
  std::vector<char> block(block_size);
  for (;;) {
    std::size_t got = 0;
    Status status = source->read(block.data(), block.size(), &got);
    if (!status.ok() || got == 0) return status;
    // A stop asked for by `take` is ok, just as the end is.
    if (!take(std::string_view(block.data(), got))) return Status();
  }
}

}  // namespace quirel

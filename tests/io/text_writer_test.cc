// Writing files as text streams: each line end becomes CR LF, nothing else
// changes, nothing is appended, and block boundaries leave no trace.
#include "io/text_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_stream.h"
#include "platform/memory_env.h"

namespace quirel {
namespace {

constexpr std::size_t block = 64 * 1024;

// A MemoryEnv whose writes fail from the n-th on (counted from 1).
class FailingWriteEnv : public testing::MemoryEnv {
 public:
  explicit FailingWriteEnv(int fail_from) : fail_from_(fail_from) {}
  Status write(FileId file, std::string_view bytes) override {
    if (++writes_ >= fail_from_) return Status::failed("F: no space left on device");
    return MemoryEnv::write(file, bytes);
  }
  int writes() const { return writes_; }

 private:
  int fail_from_;
  int writes_ = 0;
};

// A MemoryEnv that keeps the size of every write and counts the writeback
// hints.
class WriteLogEnv : public testing::MemoryEnv {
 public:
  Status write(FileId file, std::string_view bytes) override {
    sizes.push_back(bytes.size());
    return MemoryEnv::write(file, bytes);
  }
  // One write of the system, as writev would make it.
  Status write_two(FileId file, std::string_view first, std::string_view second) override {
    sizes.push_back(first.size() + second.size());
    return MemoryEnv::write(file, std::string(first) + std::string(second));
  }
  void start_writeback(FileId) override { ++writebacks; }
  std::vector<std::size_t> sizes;
  int writebacks = 0;
};

// The bytes on disk after the pieces were written (a null piece is
// end_line()) and the writer flushed.
std::string written(const std::vector<std::string>& pieces, testing::MemoryEnv* env) {
  File file;
  EXPECT_TRUE(File::create(env, "F", &file).ok());
  TextWriter writer(std::make_unique<FileSink>(std::move(file)));
  for (const std::string& piece : pieces) {
    if (piece == "<end_line>")
      writer.end_line();
    else
      writer.write(piece);
  }
  EXPECT_TRUE(writer.flush().ok());
  return env->files["F"];
}

struct WriteCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string bytes;
};

TEST(TextWriter, WritesLineEndsAsCrLfAndNothingElseChanges) {
  const std::string long_text(block - 1, 'q');
  const std::string huge(3 * block + 11, 'h');
  std::vector<std::string> many(block / 3 + 5, "ab\n");
  std::string many_bytes;
  for (std::size_t i = 0; i < many.size(); ++i) many_bytes += "ab\r\n";
  const WriteCase cases[] = {
      {"nothing written", {}, ""},
      {"empty texts", {"", ""}, ""},
      {"text without line end: nothing appended", {"abc"}, "abc"},
      {"line ends in the text", {"a\nb\n"}, "a\r\nb\r\n"},
      {"end_line", {"a", "<end_line>", "<end_line>"}, "a\r\n\r\n"},
      {"a CR is written as it is", {"a\rb"}, "a\rb"},
      {"a CR before a line end stays in front of CR LF", {"a\r\n"}, "a\r\r\n"},
      {"control and box bytes pass", {std::string("\x1B[2J\x0C\x10\x1A\xC9\0z", 10)},
       std::string("\x1B[2J\x0C\x10\x1A\xC9\0z", 10)},
      {"CR LF straddling the block boundary", {long_text, "<end_line>", "x"}, long_text + "\r\nx"},
      {"line end as the block's last byte", {long_text + "\n"}, long_text + "\r\n"},
      {"a text of exactly one block", {std::string(block, 'b'), "\n"}, std::string(block, 'b') + "\r\n"},
      {"a text of several blocks", {"s", huge, "\ne"}, "s" + huge + "\r\ne"},
      {"many short lines over several blocks", many, many_bytes},
  };
  for (const WriteCase& c : cases) {
    testing::MemoryEnv env;
    EXPECT_EQ(written(c.pieces, &env), c.bytes) << "case: " << c.name;
  }
}

TEST(TextWriter, KeepsItsBlockUntilFlushed) {
  testing::MemoryEnv env;
  File file;
  ASSERT_TRUE(File::create(&env, "F", &file).ok());
  TextWriter writer(std::make_unique<FileSink>(std::move(file)));
  writer.write("abc\n");
  EXPECT_EQ(env.files["F"], "");
  ASSERT_TRUE(writer.flush().ok());
  EXPECT_EQ(env.files["F"], "abc\r\n");
  ASSERT_TRUE(writer.flush().ok());
  EXPECT_EQ(env.files["F"], "abc\r\n");
}

TEST(TextWriter, AFailedWriteIsKeptAndNothingMoreIsWritten) {
  struct Case {
    const char* name;
    int fail_from;
    std::size_t before_flush;  // bytes written before the flush
  };
  const Case cases[] = {
      {"the flush fails", 1, 100},
      {"a full block fails", 1, 2 * block},
      {"the second block fails", 2, 3 * block},
  };
  for (const Case& c : cases) {
    FailingWriteEnv env(c.fail_from);
    File file;
    ASSERT_TRUE(File::create(&env, "F", &file).ok());
    TextWriter writer(std::make_unique<FileSink>(std::move(file)));
    for (std::size_t i = 0; i < c.before_flush / 100; ++i) writer.write(std::string(99, 'w') + "\n");
    Status status = writer.flush();
    EXPECT_FALSE(status.ok()) << "case: " << c.name;
    EXPECT_TRUE(writer.failed()) << "case: " << c.name;
    EXPECT_EQ(writer.error().reason, "F: no space left on device") << "case: " << c.name;
    const int writes = env.writes();
    const std::string on_disk = env.files["F"];
    EXPECT_LT(on_disk.size(), c.before_flush) << "case: " << c.name;
    writer.write("more\n");
    writer.write(std::string(2 * block, 'm'));
    EXPECT_FALSE(writer.flush().ok()) << "case: " << c.name;
    EXPECT_EQ(env.writes(), writes) << "case: " << c.name;
    EXPECT_EQ(env.files["F"], on_disk) << "case: " << c.name;
  }
}

// Every write but the last is whole blocks, so that each starts and ends on a
// page of the file; past every 4 MiB the file is started on its way to disk.
TEST(TextWriter, WritesWholeBlocksAndStartsWritebackEvery4MiB) {
  std::vector<std::string> pieces(9 * 1024 / 4 + 3, std::string(4 * 1024 + 3, 'w'));
  pieces.push_back("\n" + std::string(3 * block + 5, 'x'));
  pieces.push_back("tail");
  std::size_t total = 0;
  for (const std::string& piece : pieces) total += piece.size() + (piece.front() == '\n');
  WriteLogEnv env;
  EXPECT_EQ(written(pieces, &env).size(), total);
  ASSERT_GE(env.sizes.size(), 2u);
  for (std::size_t i = 0; i + 1 < env.sizes.size(); ++i) EXPECT_EQ(env.sizes[i] % block, 0u) << "write " << i;
  EXPECT_EQ(env.writebacks, static_cast<int>(total / (4 * 1024 * 1024)));
}

}  // namespace
}  // namespace quirel

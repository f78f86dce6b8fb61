// A File closes itself once, whoever owns it last, and tells a failed close
// to whoever asks for it.
#include "platform/file.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "io/text_reader.h"
#include "io/text_writer.h"
#include "platform/fault_env.h"
#include "platform/file_stream.h"
#include "platform/memory_env.h"

namespace quirel::testing {
namespace {

TEST(File, ClosesOnceWhenItsLastOwnerGoes) {
  MemoryEnv env;
  env.files["A"] = "a";
  {
    File first;
    ASSERT_TRUE(File::open_read(&env, "A", &first).ok());
    File second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_TRUE(second.is_open());
    File third;
    third = std::move(second);
    EXPECT_EQ(env.open_count(), 1u);
  }
  EXPECT_EQ(env.open_count(), 0u);

  // Opened over one that is open, the old file is closed first; a failed
  // open leaves the File closed.
  File file;
  ASSERT_TRUE(File::open_read(&env, "A", &file).ok());
  ASSERT_TRUE(File::open_read(&env, "A", &file).ok());
  EXPECT_EQ(env.open_count(), 1u);
  EXPECT_TRUE(File::open_read(&env, "missing", &file).is_not_found());
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(env.open_count(), 0u);
}

TEST(File, CloseReportsTheFailureOnceAndTheFileIsGoneAfterIt) {
  MemoryEnv memory;
  FaultEnv env(&memory);
  env.fail(Op::close, 1);
  File file;
  ASSERT_TRUE(File::create(&env, "NEW", &file).ok());
  ASSERT_TRUE(file.write("bytes").ok());
  EXPECT_FALSE(file.close().ok());
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(memory.open_count(), 0u);
  // Nothing is left to close: no second close reaches the Env.
  EXPECT_TRUE(file.close().ok());
  EXPECT_EQ(env.count(Op::close), 1);
}

TEST(File, AStreamThatKeepsItsFileClosesItAndOneThatOnlyUsesItDoesNot) {
  MemoryEnv env;
  env.files["IN"] = "line\r\n";
  File used;
  ASSERT_TRUE(File::open_read(&env, "IN", &used).ok());
  {
    File kept;
    ASSERT_TRUE(File::open_read(&env, "IN", &kept).ok());
    TextReader keeping(std::make_unique<FileSource>(std::move(kept)));
    TextReader using_only(std::make_unique<FileSource>(&used));
    std::string line;
    EXPECT_TRUE(keeping.read_line(&line));
    EXPECT_TRUE(using_only.read_line(&line));
    EXPECT_EQ(env.open_count(), 2u);
  }
  EXPECT_EQ(env.open_count(), 1u);
  EXPECT_TRUE(used.is_open());

  // A writer's file is synced and closed through its sink, with what that
  // reports; its destructor then has nothing left to close.
  File out;
  ASSERT_TRUE(File::create(&env, "OUT", &out).ok());
  TextWriter writer(std::make_unique<FileSink>(std::move(out)));
  writer.write("text\n");
  ASSERT_TRUE(writer.flush().ok());
  EXPECT_TRUE(writer.sink()->sync().ok());
  EXPECT_TRUE(writer.sink()->close().ok());
  EXPECT_EQ(env.open_count(), 1u);
  EXPECT_EQ(env.files["OUT"], "text\r\n");
}

}  // namespace
}  // namespace quirel::testing

// The room a run sets aside on the disk for its working copies: enough for
// what it writes into each when it carries every old article over, so that
// the file system need not find room for a large newspaper block by block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/run.h"
#include "platform/memory_env.h"

namespace quirel::testing {
namespace {

// Notes the room each file is given, by the name it was made under.
struct RoomEnv : MemoryEnv {
  std::map<FileId, std::string> made;
  std::map<std::string, std::uint64_t> room;
  Status create(const std::string& path, FileId* file) override {
    Status status = MemoryEnv::create(path, file);
    if (status.ok()) made[*file] = path;
    return status;
  }
  void reserve(FileId file, std::uint64_t size) override { room[made.at(file)] = size; }
};

TEST(DiskRoom, EachWorkingCopyGetsRoomForAllItTakesWhenNothingIsDropped) {
  RoomEnv env;
  env.files["QUIREL.CFG"] = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\nY\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
  // A first run has no old newspaper to size the room by.
  env.files["first.txt"] = "First article\r\nIts body.\r\n";
  ASSERT_EQ(run({"first.txt"}, &env), 0) << env.err;
  EXPECT_TRUE(env.room.empty());
  std::string body;
  for (int line = 0; line < 2000; ++line) body += "A line of an article that runs on for a while.\r\n";
  env.files["long.txt"] = "A long article\r\n" + body;
  ASSERT_EQ(run({"long.txt"}, &env), 0) << env.err;
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } runs[] = {{"a post", {"new.txt"}}, {"a refresh", {}}};
  for (const auto& r : runs) {
    env.room.clear();
    env.files["new.txt"] = "New article\r\n" + body;
    ASSERT_EQ(run(r.arguments, &env), 0) << r.name << ": " << env.err;
    for (auto [copy, newspaper] : {std::pair{"TEMP.BBS", "NEWS.BBS"}, std::pair{"TEMP.CLR", "NEWS.CLR"}}) {
      ASSERT_EQ(env.room.count(copy), 1u) << r.name << ": " << copy;
      EXPECT_GE(env.room[copy], env.files[newspaper].size()) << r.name << ": " << copy;
    }
  }
}

}  // namespace
}  // namespace quirel::testing

// Completing a replacement whose article was moved already: a file still
// under the article's waiting name is removed only when it holds the very
// bytes of the moved one; any other file there is a new article of the same
// name and waits for the next posting.
#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "io/byte_stream.h"
#include "pair/own_files.h"
#include "pair/replacement.h"
#include "platform/memory_env.h"

namespace quirel {
namespace {

// A MemoryEnv whose reads of one path give at most `most` bytes each, so
// that the two files compared are read in blocks that end at other places.
class ShortReadEnv : public testing::MemoryEnv {
 public:
  std::string short_path;
  std::size_t most = 0;

  Status open_read(const std::string& path, FileId* file) override {
    Status status = MemoryEnv::open_read(path, file);
    if (status.ok()) paths_[*file] = path;
    return status;
  }
  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override {
    const bool short_read = most && paths_[file] == short_path;
    return MemoryEnv::read(file, buffer, short_read ? std::min(size, most) : size, got);
  }

 private:
  std::map<FileId, std::string> paths_;
};

std::string text_of(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text.push_back(i % 80 == 79 ? '\n' : static_cast<char>('a' + i % 23));
  return text;
}

TEST(RollForward, AFileUnderTheWaitingNameGoesOnlyWithTheMovedArticlesBytes) {
  const std::string moved = text_of(3 * block_size + 100);
  std::string last_byte_changed = moved, changed_past_a_block = moved;
  last_byte_changed.back() = '!';
  changed_past_a_block[block_size + 5] = '!';
  struct Case {
    const char* name;
    std::string moved, waiting;
    bool removed;
  } cases[] = {
      {"the same bytes", moved, moved, true},
      {"the same short article", "Meeting\r\nAt eight.\r\n", "Meeting\r\nAt eight.\r\n", true},
      {"a new article that is the start of the moved one", moved, moved.substr(0, moved.size() - 1), false},
      {"the start of it, a block long", moved, moved.substr(0, block_size), false},
      {"a new article that goes on after the moved one", moved, moved + "P.S.\r\n", false},
      {"one more byte after a whole block", moved.substr(0, block_size), moved.substr(0, block_size + 1), false},
      {"an empty new article", moved, "", false},
      {"the same length, the last byte other", moved, last_byte_changed, false},
      {"other only after the first block", moved, changed_past_a_block, false},
  };
  const std::string from = "incoming/MEETING.TXT", to = "incoming/posted/MEETING-19910601-1545.TXT";
  for (const Case& c : cases) {
    for (std::size_t most : {std::size_t{0}, std::size_t{1000}}) {
      for (const std::string& short_path : {from, to}) {
        ShortReadEnv env;
        env.short_path = short_path;
        env.most = most;
        env.directories.insert("incoming");
        env.directories.insert("incoming/posted");
        env.files["NEWS.BBS"] = "-plain\r\n";
        env.files["NEWS.CLR"] = "-colour\r\n";
        env.files[to] = c.moved;
        env.files[from] = c.waiting;
        // The renames of the pair were made before the run was cut off.
        env.files[commit_marker_name] =
            "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n" + from + "\r\n" + to + "\r\n";
        const std::string where = std::string("case: ") + c.name + ", reads of " +
                                  (most ? std::to_string(most) : "any size") + " from " + short_path;
        Recovery recovery = Recovery::none;
        Status error = complete_interrupted_replacement(&env, &recovery);
        ASSERT_EQ(recovery, Recovery::completed) << where << ": " << error.reason;
        EXPECT_EQ(env.files.count(from), c.removed ? 0u : 1u) << where;
        if (!c.removed) {
          EXPECT_EQ(env.files[from], c.waiting) << where;
        }
        EXPECT_EQ(env.files[to], c.moved) << where;
        EXPECT_EQ(env.files.count(commit_marker_name), 0u) << where;
        EXPECT_EQ(env.open_count(), 0u) << where;
      }
    }
  }
}

}  // namespace
}  // namespace quirel

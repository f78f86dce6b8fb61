// What a whole run costs in syncs, each a journal commit on the disk (tens
// of milliseconds on an SD card), counted in the in-memory Env's log as
// Linux makes them (a sync of a file or of a folder) and as Windows does (a
// sync of a file, or a rename written through, which takes the place of the
// folder's sync there). The crash, power-cut and strace order tests show
// that none of them can go; these show that no other is made.
#include <gtest/gtest.h>

#include "app/run.h"
#include "platform/memory_env.h"

namespace quirel::testing {
namespace {

// Counts the renames that Windows does not write through.
struct CountingEnv : MemoryEnv {
  int in_order = 0;
  Status rename_in_order(const std::string& from, const std::string& to) override {
    ++in_order;
    return rename(from, to);
  }
};

int entries(const CountingEnv& env, const std::string& op) {
  int n = 0;
  for (const std::string& entry : env.log) n += entry.starts_with(op + " ");
  return n;
}

TEST(SyncCount, APostOrARefreshSyncsTheCopiesTheMarkerAndTheFolderBeforeAndAfterTheRenames) {
  struct Case {
    const char* name;
    std::string news;  // the newspapers' folder, "" for the working directory
    bool links;
    std::vector<std::string> arguments;
    int linux, windows;
    bool posted_stands = false;  // incoming/posted is there before the run
  } cases[] = {
      {"a post", "", true, {"a.txt"}, 5, 5},
      {"a refresh", "", true, {}, 5, 5},
      {"a post to newspapers named as ./NEWS.BBS", "./", true, {"a.txt"}, 5, 5},
      // The sync of the posted folder takes the article's move to the disk;
      // on the run that makes the posted folder, a sync of incoming first
      // takes its name there.
      {"a post from a folder", "", true, {"--post-from", "incoming"}, 7, 6},
      {"a post from a folder whose posted folder stands", "", true, {"--post-from", "incoming"}, 6, 6, true},
      // The stages' folder is synced before the commit, the marker's after it.
      {"newspapers in a folder of their own", "news/", true, {"a.txt"}, 6, 5},
      // Each stage is a copy of its working copy, synced before the commit.
      {"a post without links", "", false, {"a.txt"}, 7, 7},
  };
  for (const Case& c : cases) {
    CountingEnv env;
    env.links = c.links;
    if (!c.news.empty()) env.directories.insert(c.news.substr(0, c.news.size() - 1));
    env.files["QUIREL.CFG"] =
        c.news + "NEWS.BBS\r\n" + c.news + "NEWS.CLR\r\nN\r\nY\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
    env.files["old.txt"] = "Standing article\r\nIt was there before.\r\n";
    ASSERT_EQ(run({"old.txt"}, &env), 0) << c.name << ": " << env.err;
    env.directories.insert("incoming");
    if (c.posted_stands) env.directories.insert("incoming/posted");
    env.files["incoming/NEW.TXT"] = env.files["a.txt"] = "New article\r\nIts body.\r\n";
    env.log.clear();
    env.in_order = 0;
    ASSERT_EQ(run(c.arguments, &env), 0) << c.name << ": " << env.err;
    int files = entries(env, "sync"), folders = entries(env, "sync_parent"), renames = entries(env, "rename");
    EXPECT_EQ(files + folders, c.linux) << c.name << ": syncs on Linux";
    EXPECT_EQ(files + renames - env.in_order, c.windows) << c.name << ": syncs and renames written through on Windows";
  }
}

}  // namespace
}  // namespace quirel::testing

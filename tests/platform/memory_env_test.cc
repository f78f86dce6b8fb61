// The in-memory file system the fault and crash tests stand on: names and
// files apart, and what a power cut leaves of them.
#include "platform/memory_env.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace quirel::testing {
namespace {

// Drives a MemoryEnv through its Env calls and compares the whole listing of names and bytes
// afterwards, so a name too many fails as surely as one missing. The power cut test is a table:
// each case starts on a fresh env whose contents are made durable, acts, has its handles closed
// and then loses power. The helpers report failures with EXPECT, so a run goes on past them.
// `written` hands back an open handle with nothing synced, which the caller must sync or close,
// while `synced` closes its own.
FileId written(MemoryEnv* env, const std::string& path, const std::string& bytes) {
  FileId file = no_file;
  EXPECT_TRUE(env->create(path, &file).ok()) << path;
  EXPECT_TRUE(env->write(file, bytes).ok()) << path;
  return file;
}

// Writes, syncs and closes `path`.
void synced(MemoryEnv* env, const std::string& path, const std::string& bytes) {
  FileId file = written(env, path, bytes);
  EXPECT_TRUE(env->sync(file).ok());
  EXPECT_TRUE(env->close(file).ok());
}

// Two names of one file come out as two entries with equal bytes, so a listing alone does not tell
// a link from a copy.
std::map<std::string, std::string> listing(const MemoryEnv& env) {
  std::map<std::string, std::string> all;
  for (const auto& [path, bytes] : env.files) all.emplace(path, bytes);
  return all;
}

TEST(MemoryEnv, ALinkIsASecondNameOfTheSameFile) {
  MemoryEnv env;
  env.files["A"] = "old";
  ASSERT_TRUE(env.link("A", "B").ok());
  env.files["B"] = "new";  // fills the file both names share
  EXPECT_EQ(env.files["A"], "new");
  // create() makes a new file only: it never goes through a name already there.
  FileId file = no_file;
  EXPECT_FALSE(env.create("B", &file).ok());
  EXPECT_EQ(env.files["A"], "new");
  EXPECT_TRUE(env.link("A", "B").reason.find("exists") != std::string::npos);
  // Only the name A goes: the file lives on through B, with the bytes last written to it.
  ASSERT_TRUE(env.remove("A").ok());
  EXPECT_EQ(listing(env), (std::map<std::string, std::string>{{"B", "new"}}));
  // Renaming one name of a file over another of the same file changes nothing.
  EXPECT_TRUE(env.link("B", "C").ok());
  EXPECT_TRUE(env.rename("B", "C").ok());
  EXPECT_EQ(listing(env), (std::map<std::string, std::string>{{"B", "new"}, {"C", "new"}}));

  env.links = false;
  EXPECT_FALSE(env.link("B", "D").ok());
  // Asked with count(), because indexing files["D"] would itself make the file.
  EXPECT_FALSE(env.files.count("D"));
}

TEST(MemoryEnv, AnOpenFileKeepsItsBytesWhenItsNameGoes) {
  MemoryEnv env;
  env.files["OLD"] = "old bytes";
  env.files["NEW"] = "new bytes";
  FileId in = no_file;
  // Opened before the rename, so the handle is bound to the file that OLD named then, not to the
  // name.
  ASSERT_TRUE(env.open_read("OLD", &in).ok());
  ASSERT_TRUE(env.rename("NEW", "OLD").ok());
  char buffer[16];
  std::size_t got = 0;
  EXPECT_TRUE(env.read(in, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "old bytes");
  EXPECT_TRUE(env.close(in).ok());
  EXPECT_EQ(listing(env), (std::map<std::string, std::string>{{"OLD", "new bytes"}}));
}

// Each case starts from "D" holding "durable" and the directory "sub",
// everything durable, then acts and cuts the power.
TEST(MemoryEnv, APowerCutLosesUnsyncedBytesPerFileAndUnsyncedNamesPerDirectory) {
  struct Case {
    const char* name;
    std::function<void(MemoryEnv*)> act;
    // The complete listing after the cut, so a name left out here must be gone.
    std::map<std::string, std::string> left;
  } cases[] = {
      {"a file's bytes changed, not synced", [](MemoryEnv* env) { env->files["D"] = "more"; }, {{"D", "durable"}}},
      {"a new file synced, its directory not", [](MemoryEnv* env) { synced(env, "N", "n"); }, {{"D", "durable"}}},
      {"a new file synced, then its directory",
       [](MemoryEnv* env) {
         synced(env, "N", "n");
         EXPECT_TRUE(env->sync_parent("N").ok());
       },
       {{"D", "durable"}, {"N", "n"}}},
      {"a new name synced, the file's bytes not",
       [](MemoryEnv* env) {
         // Closing is not syncing: the name N survives through its directory, but its file comes
         // back empty.
         EXPECT_TRUE(env->close(written(env, "N", "n")).ok());
         EXPECT_TRUE(env->sync_parent("N").ok());
       },
       {{"D", "durable"}, {"N", ""}}},
      {"a second name shares the file's unsynced bytes",
       [](MemoryEnv* env) {
         FileId file = written(env, "W", "w");
         EXPECT_TRUE(env->link("W", "S").ok());
         // S and W lie in the same directory, so this one sync makes both names durable. The bytes
         // "w" were not synced, and both come back empty.
         EXPECT_TRUE(env->sync_parent("S").ok());
         EXPECT_TRUE(env->close(file).ok());
       },
       {{"D", "durable"}, {"S", ""}, {"W", ""}}},
      {"synced through one name, durable under the other",
       [](MemoryEnv* env) {
         EXPECT_TRUE(env->link("D", "S").ok());
         EXPECT_TRUE(env->sync_parent("S").ok());
         env->files["S"] = "both";
         FileId file = no_file;
         EXPECT_TRUE(env->open_read("S", &file).ok());
         // A sync belongs to the file and not to the name or the way it was opened: a read handle
         // on S makes the bytes seen through D durable too.
         EXPECT_TRUE(env->sync(file).ok());
         EXPECT_TRUE(env->close(file).ok());
       },
       {{"D", "both"}, {"S", "both"}}},
      {"a rename over a file, its directory not synced",
       [](MemoryEnv* env) {
         synced(env, "N", "n");
         // Makes N durable before the rename, so the cut has both ends to undo: N is back with "n"
         // and D with "durable".
         EXPECT_TRUE(env->sync_parent("N").ok());
         EXPECT_TRUE(env->rename("N", "D").ok());
       },
       {{"D", "durable"}, {"N", "n"}}},
      {"a rename over a file, then its directory",
       [](MemoryEnv* env) {
         synced(env, "N", "n");
         EXPECT_TRUE(env->rename("N", "D").ok());
         EXPECT_TRUE(env->sync_parent("D").ok());
       },
       {{"D", "n"}}},
      {"a removal, its directory not synced",
       [](MemoryEnv* env) { EXPECT_TRUE(env->remove("D").ok()); },
       {{"D", "durable"}}},
      {"a removal, then its directory",
       [](MemoryEnv* env) {
         EXPECT_TRUE(env->remove("D").ok());
         EXPECT_TRUE(env->sync_parent("D").ok());
       },
       {}},
      {"only the synced directory keeps its new names",
       [](MemoryEnv* env) {
         synced(env, "N", "n");
         synced(env, "sub/N", "s");
         // Both files have synced bytes, yet this covers the names in "sub" only, so the N of the
         // working directory is lost.
         EXPECT_TRUE(env->sync_parent("sub/N").ok());
       },
       {{"D", "durable"}, {"sub/N", "s"}}},
      {"a rename between directories is durable at both ends at once",
       [](MemoryEnv* env) {
         EXPECT_TRUE(env->rename("D", "sub/D").ok());
         // Only "sub" is synced, yet the old name D must not come back beside sub/D.
         EXPECT_TRUE(env->sync_parent("sub/D").ok());
       },
       {{"sub/D", "durable"}}},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.directories.insert("sub");
    env.files["D"] = "durable";
    // Without this the starting file would itself be undone by the cut, and every case would begin
    // from nothing durable.
    env.files.make_durable();
    c.act(&env);
    // power_cut() wants no file held open, and a case may leave a handle behind.
    env.close_all();
    env.files.power_cut();
    EXPECT_EQ(listing(env), c.left) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace quirel::testing

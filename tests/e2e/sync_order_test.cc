// The real binary's durability calls, read from a system call trace (strace)
// of whole runs: where the stages are second names of the working copies,
// beside the marker or in a folder of their own, and where the newspapers
// are on another volume and the stages are copies. The replacement is safe
// against a power cut only if each file's data and each new name are on the
// disk before the step that relies on them; and each sync costs a journal
// commit (tens of milliseconds on an SD card), so a run makes no more than
// those. Runs only natively on Linux.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// One successful call of the trace that makes or changes something durable.
struct Call {
  enum Kind { create, sync, sync_dir, link, rename, remove } kind;
  std::string path;  // absolute
  std::string to;    // of a link or rename
};

std::string parent(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// The quoted arguments and the <path> annotations of one strace line, in order.
void split_arguments(const std::string& line, std::vector<std::string>* quoted, std::vector<std::string>* annotated) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    char end = line[i] == '"' ? '"' : line[i] == '<' ? '>' : 0;
    if (!end) continue;
    std::size_t close = line.find(end, i + 1);
    if (close == std::string::npos) return;
    (end == '"' ? quoted : annotated)->push_back(line.substr(i + 1, close - i - 1));
    i = close;
  }
}

// The system call a line of strace -f output is of.
std::string call_name(const std::string& line) {
  std::string name = line.substr(0, line.find('('));
  return name.substr(name.find_last_of(' ') + 1);  // after the pid
}

// Reads a trace written by strace -y of a run in `cwd` (its real path).
std::vector<Call> read_trace(const std::string& trace, const std::string& cwd) {
  std::vector<Call> calls;
  std::vector<std::string> directories;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::size_t equals = line.rfind(" = ");
    if (equals == std::string::npos || line.compare(equals + 3, 2, "-1") == 0) continue;
    std::string name = call_name(line);
    std::vector<std::string> quoted, annotated;
    split_arguments(line, &quoted, &annotated);
    auto absolute = [&](const std::string& path) { return path.starts_with("/") ? path : cwd + "/" + path; };
    if (name == "openat" || name == "open") {
      if (annotated.empty()) continue;
      const std::string& opened = annotated.back();
      if (line.find("O_DIRECTORY") != std::string::npos) directories.push_back(opened);
      if (line.find("O_CREAT") != std::string::npos) calls.push_back({Call::create, opened, ""});
    } else if (name == "fsync" || name == "fdatasync") {
      if (annotated.empty()) continue;
      bool directory = std::find(directories.begin(), directories.end(), annotated[0]) != directories.end();
      calls.push_back({directory ? Call::sync_dir : Call::sync, annotated[0], ""});
    } else if ((name == "rename" || name == "renameat" || name == "renameat2") && quoted.size() == 2) {
      calls.push_back({Call::rename, absolute(quoted[0]), absolute(quoted[1])});
    } else if ((name == "link" || name == "linkat") && quoted.size() == 2) {
      calls.push_back({Call::link, absolute(quoted[0]), absolute(quoted[1])});
    } else if ((name == "unlink" || name == "unlinkat") && quoted.size() == 1) {
      calls.push_back({Call::remove, absolute(quoted[0]), ""});
    }
  }
  return calls;
}

// The first call from `from` on that `match` accepts; `none` if there is none.
template <class Match>
std::size_t find(const std::vector<Call>& calls, Match match, std::size_t from = 0) {
  for (std::size_t i = from; i < calls.size(); ++i)
    if (match(calls[i])) return i;
  return none;
}

auto is(Call::Kind kind, const std::string& path, const std::string& to = "") {
  return [=](const Call& c) { return c.kind == kind && c.path == path && (to.empty() || c.to == to); };
}

std::string real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string result = real ? real : path;
  free(real);
  return result;
}

const std::vector<std::string> traced_calls = {"-f", "-qq", "-y", "-e",
                                               "trace=open,openat,creat,fsync,fdatasync,rename,renameat,renameat2,"
                                               "link,linkat,unlink,unlinkat"};

class E2ESyncOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (under_runner())
      GTEST_SKIP() << "the trace is of the native Linux binary; under a runner (wine, qemu) it would be the runner's";
    if (run_command(box.dir(), {"strace", "-V"}).status != 0)
      GTEST_SKIP() << "strace is not installed (scripts/install-packages lists it)";
    work = real_path(box.dir());
  }

  // Makes an old pair in `news` (relative to the working directory; "" for
  // the working directory itself), then runs quirel with an article under
  // strace, with `extra` options; with `post_from`, the article waits in
  // incoming and is posted from there.
  Result traced_run(const std::string& news, const std::vector<std::string>& extra = {}, bool post_from = false) {
    const std::string folder = news.empty() ? "" : news + "/";
    ConfigLines config;
    config.plain_path = folder + "NEWS.BBS";
    config.colour_path = folder + "NEWS.CLR";
    box.write("QUIREL.CFG", config.text());
    box.write("old.txt", "Standing article\r\nIts body.\r\n");
    EXPECT_EQ(run_quirel(box.dir(), {"old.txt"}).status, 0);
    old_plain = box.read(config.plain_path);
    std::vector<std::string> arguments = {"a.txt"};
    if (post_from) {
      box.make_dir("incoming");
      box.write("incoming/a.txt", "New article\r\nIts body.\r\n");
      arguments = {"--post-from", "incoming"};
    } else {
      box.write("a.txt", "New article\r\nIts body.\r\n");
    }
    // LeakSanitizer cannot run under ptrace; a sanitizer build is traced
    // without it.
    std::vector<std::string> tool = {"strace", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", box.path("trace")};
    tool.insert(tool.end(), traced_calls.begin(), traced_calls.end());
    tool.insert(tool.end(), extra.begin(), extra.end());
    Result r = run_quirel_under(box.dir(), tool, arguments);
    trace = box.read("trace");
    std::remove(box.path("trace").c_str());
    return r;
  }

  // The order the replacement needs, from the trace of one complete run.
  void expect_sync_order(const std::string& news_dir, bool linked) {
    std::vector<Call> calls = read_trace(trace, work);
    std::string marker = work + "/QUIREL.CMT", marker_temp = work + "/QUIREL.CM~";
    std::size_t commit = find(calls, is(Call::rename, marker_temp, marker));
    ASSERT_NE(commit, none) << "no rename of the marker into place\n" << trace;
    struct Newspaper {
      std::string working, target;
    } pair[] = {{work + "/TEMP.BBS", news_dir + "/NEWS.BBS"}, {work + "/TEMP.CLR", news_dir + "/NEWS.CLR"}};

    std::size_t first_rename = none, last_rename = 0;
    for (const Newspaper& n : pair) {
      std::size_t at = find(calls, is(Call::rename, n.target + ".quirel-new", n.target), commit);
      ASSERT_NE(at, none) << n.target << " is never renamed into place";
      first_rename = std::min(first_rename, at);
      last_rename = std::max(last_rename, at);
    }

    for (const Newspaper& n : pair) {
      std::string stage = n.target + ".quirel-new";
      std::size_t made = find(calls, [&](const Call& c) {
        return (c.kind == Call::link && c.to == stage) || (c.kind == Call::create && c.path == stage);
      });
      ASSERT_NE(made, none) << stage << " is never made\n" << trace;
      EXPECT_EQ(calls[made].kind == Call::link, linked) << stage << (linked ? " is not a link" : " is not a copy");
      std::size_t synced = find(calls, is(Call::sync, n.working));
      EXPECT_LT(synced, made) << n.working << "'s data is not synced before " << stage << " exists";
      std::size_t durable = made;
      if (!linked) {
        durable = find(calls, is(Call::sync, stage), made);
        EXPECT_LT(durable, commit) << "the copy " << stage << " is not synced before the commit";
      }
      // Beside the marker, the one sync of their folder after the commit
      // makes the stage and the marker durable together; elsewhere the
      // stage's folder is synced before the marker gets its name.
      std::size_t folder_synced = find(calls, is(Call::sync_dir, parent(stage)), durable);
      if (parent(stage) == parent(marker))
        EXPECT_LT(folder_synced, first_rename) << stage << "'s directory is not synced before the renames";
      else
        EXPECT_LT(folder_synced, commit) << stage << "'s directory is not synced before the marker is renamed into place";
    }

    std::size_t marker_made = find(calls, is(Call::create, marker_temp));
    EXPECT_LT(find(calls, is(Call::sync, marker_temp), marker_made), commit)
        << "the marker is not synced before it is renamed";
    EXPECT_LT(find(calls, is(Call::sync_dir, parent(marker)), commit), first_rename)
        << "the marker's directory is not synced after its rename and before the newspapers are renamed";
    std::size_t unmarked = find(calls, is(Call::remove, marker), commit);
    ASSERT_NE(unmarked, none) << "the marker is never removed";
    for (const Newspaper& n : pair)
      EXPECT_LT(find(calls, is(Call::sync_dir, parent(n.target)), last_rename), unmarked)
          << parent(n.target) << " is not synced after the renames and before the marker is removed";
  }

  // The syncs of files and folders in the trace.
  int sync_count() const {
    int count = 0;
    for (const Call& call : read_trace(trace, work)) count += call.kind == Call::sync || call.kind == Call::sync_dir;
    return count;
  }

  void expect_new_pair(const std::string& news) {
    const std::string folder = news.empty() ? "" : news + "/";
    std::string plain = box.read(folder + "NEWS.BBS");
    EXPECT_NE(plain.find("New article"), std::string::npos) << "the new article is not in the newspaper";
    EXPECT_NE(plain.find(old_plain.substr(old_plain.find("Standing article"))), std::string::npos)
        << "the old article is lost";
    expect_pair_in_step(plain, box.read(folder + "NEWS.CLR"));
  }

  Sandbox box;
  std::string work, trace, old_plain;
};

TEST_F(E2ESyncOrder, ARunThatLinksSyncsEachFileAndNameBeforeTheStepThatNeedsIt) {
  box.make_dir("news");
  Result r = traced_run("news");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_sync_order(work + "/news", true);
  expect_new_pair("news");
}

// Everything in the working directory: the two working copies, the marker,
// and the folder once before the renames and once after them.
TEST_F(E2ESyncOrder, ARunWithEverythingInOneFolderSyncsFiveTimes) {
  Result r = traced_run("");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_sync_order(work, true);
  expect_new_pair("");
  EXPECT_EQ(sync_count(), 5) << trace;
}

// Posting from a folder adds the sync of the posted folder, which takes the
// article's move out of incoming to the disk at both of its ends: six in
// all. The run that makes the posted folder syncs its name into incoming
// first, once.
TEST_F(E2ESyncOrder, APostFromAFolderSyncsItsMoveOnce) {
  for (bool first : {true, false}) {
    const std::string when = first ? "the run that makes posted" : "a later run";
    Result r = traced_run("", {}, true);
    ASSERT_EQ(r.status, 0) << when << ": " << r.err;
    expect_sync_order(work, true);
    expect_new_pair("");
    std::vector<Call> calls = read_trace(trace, work);
    std::size_t moved = find(calls, [&](const Call& c) {
      return c.kind == Call::rename && c.path == work + "/incoming/a.txt" && parent(c.to) == work + "/incoming/posted";
    });
    ASSERT_NE(moved, none) << when << "\n" << trace;
    EXPECT_LT(find(calls, is(Call::sync_dir, work + "/incoming/posted"), moved),
              find(calls, is(Call::remove, work + "/QUIREL.CMT"), moved))
        << when << ": the posted folder is not synced after the move and before the marker is removed\n" << trace;
    std::size_t incoming_synced = find(calls, is(Call::sync_dir, work + "/incoming"));
    if (first) {
      EXPECT_LT(incoming_synced, moved) << "the posted folder's name is not synced before the move\n" << trace;
    }
    EXPECT_EQ(sync_count(), first ? 7 : 6) << when << "\n" << trace;
  }
}

TEST_F(E2ESyncOrder, ARunThatCopiesToAnotherVolumeSyncsEachFileAndNameBeforeTheStepThatNeedsIt) {
  SmallVolume volume(box.path("news"), "4m");
  if (!volume.mounted()) GTEST_SKIP() << volume.reason() << " (needs root); the copying run is not traced";
  Result r = traced_run("news");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_sync_order(work + "/news", false);
  expect_new_pair("news");
}

// A single failure of a step after the commit is tried again at once, and
// the run completes. The call to fail is counted in the trace of a clean run.
TEST_F(E2ESyncOrder, OneFailedRenameOrDirectorySyncAfterTheCommitIsTriedAgain) {
  box.make_dir("news");
  ASSERT_EQ(traced_run("news").status, 0);
  struct Case {
    const char* name;
    std::string syscalls;  // the family strace counts
    std::string after;     // in a line before the call to fail
    std::string call;      // in the line of the call to fail
  } cases[] = {
      {"the sync of the marker's directory", "fsync", "\"QUIREL.CMT\")", "<" + work + ">)"},
      {"the rename of the plain newspaper", "rename,renameat,renameat2", "\"QUIREL.CMT\")",
       "/NEWS.BBS.quirel-new\", "},
      {"the rename of the colour newspaper", "rename,renameat,renameat2", "\"QUIREL.CMT\")",
       "/NEWS.CLR.quirel-new\", "},
      {"the sync of the newspapers' directory", "fsync", "/NEWS.CLR\")", "/news>)"},
  };
  const std::string clean = trace;
  for (const Case& c : cases) {
    int nth = 0, count = 0;
    bool past = false;
    std::istringstream lines(clean);
    for (std::string line; std::getline(lines, line) && nth == 0;) {
      if (("," + c.syscalls + ",").find("," + call_name(line) + ",") != std::string::npos) ++count;
      if (past && line.find(c.call) != std::string::npos && line.ends_with("= 0")) nth = count;
      past = past || line.find(c.after) != std::string::npos;
    }
    ASSERT_GT(nth, 0) << "case: " << c.name << ": not in the trace\n" << clean;
    // The pair the clean run made becomes the old one of this run.
    Result r = traced_run("news", {"-e", "inject=" + c.syscalls + ":error=EIO:when=" + std::to_string(nth)});
    ASSERT_NE(trace.find("(INJECTED)"), std::string::npos) << "case: " << c.name << "\n" << trace;
    EXPECT_EQ(r.status, 0) << "case: " << c.name << ": " << r.err;
    EXPECT_TRUE(r.out.ends_with("All Done\n")) << "case: " << c.name << ": " << r.out;
    expect_new_pair("news");
    for (const std::string& name : box.names())
      EXPECT_FALSE(name.starts_with("TEMP.") || name.starts_with("QUIREL.CM")) << "case: " << c.name << ": " << name;
  }
}

}  // namespace
}  // namespace quirel::e2e

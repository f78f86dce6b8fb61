// One suite for every Env: each operation's contract as env.h states it,
// run over MemoryEnv, the fault Env (nothing armed) over it, the real Env of
// this system and the fault Env over that, each in a fresh empty folder. A
// case one Env cannot set up (a symbolic link where the system makes none,
// a second volume) is skipped there with its reason. This binary is also
// cross-built on its own and run under qemu and wine.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/fault_env.h"
#include "platform/memory_env.h"

namespace quirel::testing {
namespace {

// An Env under test in a folder of its own, and the set-up no Env operation
// makes. Each set-up returns "" when done, else why it cannot be done here.
struct Rig {
  // Borrowed, not owned: it points into what `keep` holds, or to what default_env() gives. The
  // functions below hold the same bare pointers, so a Rig may be copied or moved, but they must
  // not be called once `keep` has let go.
  Env* env = nullptr;
  std::string root;  // an empty folder, as the Env takes paths
  // A symbolic link at `link` to `target`, as written (relative to the
  // link's folder unless absolute).
  std::function<std::string(const std::string& target, const std::string& link)> symlink;
  // Puts a FIFO at `path`, which must be a free name in a folder already there.
  std::function<std::string(const std::string& path)> fifo;
  // Makes *folder a folder on a volume other than root's.
  std::function<std::string(std::string* folder)> other_volume;
  // Makes `folder` take no new names, for this process too.
  std::function<std::string(const std::string& folder)> read_only;
  // Has the file at `path` held open for writing by someone else.
  std::function<std::string(const std::string& path)> hold_for_writing;
  // Has the file at `path` held open by another program that denies its
  // deletion, as Windows lets a program do.
  std::function<std::string(const std::string& path)> hold_against_deletion;
  // Makes *folder a folder on a file system without hard links (FAT).
  std::function<std::string(std::string* folder)> without_links;
  // Names in *path a file whose every write finds the disk full.
  std::function<std::string(std::string* path)> full_disk;
  // Sets the permission bits of `path`; where there are none to set, why.
  std::function<std::string(const std::string& path, int mode)> set_mode;
  // The permission bits alone, without the file's kind; -1 where there are none to tell or the
  // path cannot be looked at, a value no expected mode equals.
  std::function<int(const std::string& path)> mode_of;
  // Puts in *bytes the disk room the file at `path` takes.
  std::function<std::string(const std::string& path, std::uint64_t* bytes)> room_of;
  // Whether a rename over a file this process holds open is refused.
  bool open_file_refuses_rename = false;
  // Why resolve_link follows no link here; "" where it does.
  std::string follows_no_links;
  // Does nothing by default, so that TearDown can call it without asking: what a MemoryEnv rig
  // sets up goes away with the MemoryEnv.
  std::function<void()> tear_down = [] {};
  std::shared_ptr<void> keep;  // what the Env is built of
};

// One row of the suite. `make` runs anew for each test, so no folder or armed state passes from
// one test to the next. `name` becomes the end of the test's name, where gtest takes letters,
// digits and underscores.
struct Flavour {
  const char* name;
  std::function<Rig()> make;
};

// gtest finds this through the argument's namespace when it prints a parameter. It has to stay in
// the namespace of Flavour, or a parameter would be shown as raw bytes.
void PrintTo(const Flavour& flavour, std::ostream* out) { *out << flavour.name; }

}  // namespace
}  // namespace quirel::testing

namespace quirel {
// This has to stand in quirel itself, the namespace of Status, for gtest to find it when an
// EXPECT_EQ on two codes fails. The switch has no default, so a compiler can warn of a code added
// later; a value outside the list is printed as its number.
void PrintTo(Status::Code code, std::ostream* out) {
  switch (code) {
    case Status::Code::ok: *out << "ok"; return;
    case Status::Code::not_found: *out << "not_found"; return;
    case Status::Code::busy: *out << "busy"; return;
    case Status::Code::collision: *out << "collision"; return;
    case Status::Code::failed: *out << "failed"; return;
  }
  *out << "code " << static_cast<int>(code);
}
}  // namespace quirel

namespace quirel::testing {
namespace {

// MemoryEnv models a symbolic link only as a name that leads nowhere.
Rig memory_rig(MemoryEnv* memory, Env* env) {
  // Set-ups write straight into `memory`, while the tests work through `env`, which is either the
  // same object or a fault Env in front of it. The functions capture the bare pointer, so each
  // caller puts the owner in rig.keep before it hands the rig on.
  Rig rig;
  rig.env = env;
  rig.root = "box";
  memory->directories.insert(rig.root);
  rig.follows_no_links = "MemoryEnv follows no symbolic link: every path leads to itself";
  rig.symlink = [memory](const std::string& target, const std::string& link) -> std::string {
    // The target is read as a system reads it, from the link's own folder: "TARGET" for a link in
    // "box" is looked up as "box/TARGET". An absolute target, or a link without a folder, is
    // looked up as written.
    std::string folder = parent_of(link);
    std::string at = target.starts_with('/') || folder.empty() ? target : folder + "/" + target;
    // Something stands where the link would lead, so the caller gets a reason and skips.
    // CreateOverALinkToAFileLeavesTheFile makes its target first and ends here; the tests with
    // dangling links go on.
    if (memory->files.count(at) || memory->directories.count(at))
      return "MemoryEnv's symbolic links lead nowhere: one to a file is the real Env's alone";
    memory->symlinks.insert(link);
    return "";
  };
  rig.fifo = [memory](const std::string& path) -> std::string {
    // Indexing makes an empty file entry if there is none; the entry in `pipes` then marks that
    // same path as a FIFO. Both are set, so the path is there as a name and told apart as a pipe.
    memory->files[path];
    memory->pipes.insert(path);
    return "";
  };
  rig.other_volume = [memory](std::string* folder) -> std::string {
    *folder = "elsewhere";
    // The second volume is a folder outside the root with a volume name of its own. It needs no
    // entry in a clean-up list, as it lives in the MemoryEnv alone.
    memory->directories.insert(*folder);
    memory->volumes[*folder] = "second";
    return "";
  };
  rig.read_only = [memory](const std::string& folder) -> std::string {
    memory->read_only.insert(folder);
    return "";
  };
  rig.hold_for_writing = [memory](const std::string& path) -> std::string {
    memory->being_written.insert(path);
    return "";
  };
  rig.hold_against_deletion = [memory](const std::string& path) -> std::string {
    memory->held.insert(path);
    return "";
  };
  // Hard links are switched off for the whole MemoryEnv, so the root itself can serve as the
  // folder without links. A test that uses this can make no link anywhere afterwards.
  rig.without_links = [memory, root = rig.root](std::string* folder) -> std::string {
    memory->links = false;
    *folder = root;
    return "";
  };
  rig.full_disk = [](std::string*) -> std::string {
    return "MemoryEnv's disk never fills (the fault Env fails a write on request)";
  };
  rig.set_mode = [](const std::string&, int) -> std::string { return "MemoryEnv keeps no permission bits"; };
  rig.mode_of = [](const std::string&) { return -1; };
  rig.room_of = [](const std::string&, std::uint64_t*) -> std::string { return "MemoryEnv keeps bytes, not disk room"; };
  return rig;
}

Rig make_memory() {
  // The rig's functions and `env` point at this object, so the rig must own it. A shared_ptr<void>
  // made from this one still destroys it as a MemoryEnv, which lets one field hold whatever a
  // flavour is built of.
  auto memory = std::make_shared<MemoryEnv>();
  Rig rig = memory_rig(memory.get(), memory.get());
  rig.keep = memory;
  return rig;
}

Rig make_fault_over_memory() {
  // `fault` is given the address of `memory`, so `memory` is declared first: it is built before
  // `fault` and destroyed after it. The pair is allocated once and not moved, which keeps that
  // address good.
  struct Both {
    MemoryEnv memory;
    FaultEnv fault{&memory};
  };
  auto both = std::make_shared<Both>();
  Rig rig = memory_rig(&both->memory, &both->fault);
  rig.keep = both;
  return rig;
}

// u8string gives UTF-8 on every system, where string() on Windows would give the local code page.
// Its char8_t elements are copied one by one into the plain chars that Env paths are made of.
std::string utf8_of(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The way back from utf8_of. Going through u8string tells the library that the bytes are UTF-8; a
// path made from the plain string would be read in the local code page on Windows.
std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The real Env in a fresh folder of the system's temporary folder, removed
// again after the test. `env` is the real one or an Env in front of it.
Rig real_rig(Env* env) {
  Rig rig;
  rig.env = env;
  // Two random numbers in the folder's name keep test processes that run side by side out of each
  // other's folders.
  std::random_device random;
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("quirel-contract-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directory(folder);
  rig.root = utf8_of(folder);
  // The folders to remove at the end. The list is shared because std::function copies what it
  // captures: a folder that other_volume adds later must show up in the list that tear_down walks.
  auto made = std::make_shared<std::vector<std::filesystem::path>>(std::vector{folder});
  // The target goes to the system as written, not joined to the root, so relative links stay
  // relative. The overload with an error code turns a refusal, as for a Windows user without the
  // right to make links, into a reason to skip instead of an exception.
  rig.symlink = [](const std::string& target, const std::string& link) -> std::string {
    std::error_code error;
    std::filesystem::create_symlink(path_of(target), path_of(link), error);
    if (error) return "this system makes no symbolic link here: " + error.message();
    return "";
  };
  // Mount points to undo in tear_down, shared between the functions in the same way as `made`.
  auto mounts = std::make_shared<std::vector<std::string>>();
  auto handles = std::make_shared<std::vector<void*>>();  // Windows handles
#ifdef _WIN32
  // Windows refuses to replace a file that is open, so the rename test expects a refusal first and
  // a success after the file is closed.
  rig.open_file_refuses_rename = true;
  rig.fifo = [](const std::string&) -> std::string { return "a Windows folder holds no FIFO"; };
  rig.other_volume = [](std::string*) -> std::string { return "no second volume is known here"; };
  rig.read_only = [](const std::string&) -> std::string {
    return "a folder's read-only attribute does not keep files out on Windows";
  };
  rig.hold_against_deletion = [handles](const std::string& path) -> std::string {
    // Sharing for reading but not for deletion is what does the work: a rename over the file or
    // its removal fails with a sharing violation, while the test can still open the file to see
    // that its bytes are kept.
    HANDLE h = CreateFileW(path_of(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "cannot open the file to hold it";
    // The handle has to stay open until the test is over, since closing it ends the hold.
    // tear_down closes it before it removes the folder.
    handles->push_back(h);
    return "";
  };
  rig.without_links = [](std::string*) -> std::string { return "no FAT volume is known here"; };
  rig.full_disk = [](std::string*) -> std::string { return "no full disk is known here"; };
  rig.set_mode = [](const std::string&, int) -> std::string {
    return "Windows keeps a file's access in the lists of its folder, not in permission bits";
  };
  rig.mode_of = [](const std::string&) { return -1; };
  rig.room_of = [](const std::string&, std::uint64_t*) -> std::string {
    return "QUIREL sets no room aside on Windows";
  };
#else
  rig.fifo = [](const std::string& path) -> std::string {
    if (mkfifo(path.c_str(), 0644) != 0) return "cannot make a FIFO here";
    return "";
  };
  // The second volume is searched for, since which folders are mounts of their own differs from
  // one machine to the next. The root is captured as a copy, because the rig may be moved after
  // this function is made.
  rig.other_volume = [root = rig.root, made](std::string* folder) -> std::string {
    struct stat here;
    if (stat(root.c_str(), &here) != 0) return "cannot tell the folder's volume";
    const char* const candidates[] = {"/dev/shm", "/run/shm", "/var/tmp", "/tmp", getenv("HOME")};
    for (const char* candidate : candidates) {
      struct stat there;
      // Passed over are an unset HOME, a folder that is not there and one with the root's own
      // device number. With the root under /tmp, the candidate /tmp has the same number and is
      // skipped, while a /dev/shm mounted as tmpfs has another and is taken.
      if (candidate == nullptr || stat(candidate, &there) != 0 || there.st_dev == here.st_dev) continue;
      // The folder takes the root's last name part, so it is as unlikely to clash as the root
      // itself.
      std::filesystem::path mine = std::filesystem::path(candidate) / std::filesystem::path(root).filename();
      std::error_code error;
      // create_directory returns false without an error where the folder already stands. Such a
      // folder is not this test's own and must not enter `made`, as tear_down deletes everything
      // in that list with its contents.
      if (!std::filesystem::create_directory(mine, error) || error) continue;
      made->push_back(mine);
      *folder = mine.string();
      return "";
    }
    return "no writable folder on a second volume is found here";
  };
  // Root writes in any folder whatever its mode: for root the folder is
  // mounted on itself, read-only.
  rig.read_only = [mounts](const std::string& folder) -> std::string {
    // Without root rights, taking away the write bits is enough: 0555 still lets the folder be
    // listed and entered, but no name can be added, replaced or removed in it.
    if (geteuid() != 0) return chmod(folder.c_str(), 0555) == 0 ? "" : "cannot take the folder's write right";
    // Two mount calls are needed, because Linux ignores the read-only flag on the call that makes
    // a bind mount. The first puts the folder on itself, the second remounts that as read-only.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return std::string("root cannot bind-mount a folder here: ") + strerror(errno);
    // Noted before the remount is tried, so that the bind mount is undone even if the second call
    // fails and the test is skipped.
    mounts->push_back(folder);
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      return std::string("root cannot make a mount read-only here: ") + strerror(errno);
    return "";
  };
  rig.hold_against_deletion = [](const std::string&) -> std::string {
    return "POSIX renames over and removes a file however it is held open";
  };
  // A FAT image made with mkfs.fat and mounted through FUSE in the folder.
  rig.without_links = [root = rig.root, mounts](std::string* folder) -> std::string {
    // Both programs are looked for before anything is made, so a machine without them gives a
    // plain reason to skip and the root stays empty.
    if (std::system("command -v mkfs.fat >/dev/null 2>&1 && command -v fusefat >/dev/null 2>&1") != 0)
      return "mkfs.fat (dosfstools) or fusefat is not installed";
    if (access("/dev/fuse", R_OK | W_OK) != 0) return std::string("FUSE is missing here: ") + strerror(errno);
    // The image and the mount point both lie in the root and go away with it once the mount is
    // undone. The root is then no longer empty, so a test that uses this set-up should look only
    // into the folder it is given.
    const std::string image = root + "/fat.img", path = root + "/fat";
    if (mkdir(path.c_str(), 0755) != 0) return "cannot make the mount point";
    // The steps are joined with &&, so a failure in any one gives a nonzero result and a skip. The
    // paths are quoted for the shell, as the temporary folder's name may hold spaces.
    const std::string make = "truncate -s 8M '" + image + "' && mkfs.fat '" + image +
                             "' >/dev/null 2>&1 && fusefat -o rw+ '" + image + "' '" + path + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return "cannot mount a FAT image through fusefat here";
    // Noted as soon as fusefat reports success and before the wait, so a mount that appears too
    // late for the loop is still undone.
    mounts->push_back(path);
    // fusefat serves the folder once it has gone to the background.
    for (int i = 0; i < 200; ++i) {
      // Until the mount is in place the folder is a plain one with its parent's device number; a
      // different number shows that the FAT file system now answers there. Writing earlier would
      // land in the folder underneath, where hard links may well work.
      struct stat mounted, parent;
      if (stat(path.c_str(), &mounted) == 0 && stat(root.c_str(), &parent) == 0 && mounted.st_dev != parent.st_dev) {
        *folder = path;
        return "";
      }
      // Ten milliseconds a turn, so 200 turns wait about two seconds before the set-up gives up.
      usleep(10000);
    }
    return "fusefat did not mount the FAT image";
  };
  rig.full_disk = [](std::string* path) -> std::string {
    *path = "/dev/full";
    // The device takes an open for writing, but each write to it fails with "no space left", which
    // gives a full disk without filling one.
    return access(path->c_str(), W_OK) == 0 ? "" : "there is no /dev/full here";
  };
  rig.set_mode = [](const std::string& path, int mode) -> std::string {
    // chmod sets the bits exactly as given, where a mode passed to mkdir or open is first cut down
    // by the umask.
    return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? "" : "cannot set the permission bits";
  };
  rig.mode_of = [](const std::string& path) {
    struct stat st;
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file's kind: a folder whose st_mode is 042750 gives 02750.
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  rig.room_of = [](const std::string& path, std::uint64_t* bytes) -> std::string {
    // Room is counted in blocks the file system has given the file, not by its length: space set
    // aside beyond the end shows in st_blocks but not in st_size. The unit is 512 bytes on Linux,
    // whatever the file system's block size.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "cannot tell the file's room";
    *bytes = static_cast<std::uint64_t>(st.st_blocks) * 512;
    return "";
  };
#endif
  // Files held open for writing until tear_down, kept by the ids the Env gave out.
  auto holders = std::make_shared<std::vector<FileId>>();
  rig.hold_for_writing = [env, holders](const std::string& path) -> std::string {
    // The other writer is this same process, through a further open of the Env under test. The
    // file should exist beforehand, since open_append would otherwise make it, and it stays open
    // because its id is kept in `holders`.
    FileId file = no_file;
    if (!env->open_append(path, &file).ok()) return "cannot open the file for writing";
    holders->push_back(file);
    return "";
  };
  // The order matters: open files and handles are closed first, as they can keep a folder from
  // being removed; then mounts are undone, as a mount point cannot be deleted and a read-only
  // mount refuses changes; the folders go last. `env` is a bare pointer here, so this must run
  // while the Env is alive.
  rig.tear_down = [env, holders, made, mounts, handles] {
    for (FileId file : *holders) (void)env->close(file);
#ifdef _WIN32
    for (void* h : *handles) CloseHandle(h);
#endif
#ifndef _WIN32
    // MNT_DETACH takes the mount out of the folder tree at once, even if something still uses it,
    // so the removal below meets the plain folder underneath.
    for (const std::string& folder : *mounts) umount2(folder.c_str(), MNT_DETACH);
#endif
    for (const std::filesystem::path& folder : *made) {
      // With an error code, a folder that cannot be removed does not throw out of the tear-down
      // and fail a test that has passed.
      std::error_code error;
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   error);
      std::filesystem::remove_all(folder, error);
    }
  };
  return rig;
}

// `keep` stays empty here: the rig uses the Env that default_env() gives and does not own it.
Rig make_real() { return real_rig(default_env()); }

Rig make_fault_over_real() {
  // The fault Env is built for this rig alone, so a test starts with nothing armed. tear_down
  // closes files through it, which works because `keep` goes away with the fixture, after TearDown
  // has run.
  auto fault = std::make_shared<FaultEnv>(default_env());
  Rig rig = real_rig(fault.get());
  rig.keep = fault;
  return rig;
}

// Skips the test with the reason a set-up gives, unless it is done.
#define SKIP_UNLESS(setup)                         \
  do {                                             \
    std::string why_not = (setup);                 \
    if (!why_not.empty()) GTEST_SKIP() << why_not; \
  } while (0)

// gtest builds a new fixture for each test and each flavour, so every TEST_P below runs four
// times, each time with a rig of its own. Tests reach the Env through `env` and use `rig_` for
// what an Env cannot set up itself.
class EnvContract : public ::testing::TestWithParam<Flavour> {
 protected:
  // The rig is stored before its pointer is copied out, as rig_.keep is what holds the Env alive
  // for the rest of the test.
  void SetUp() override {
    rig_ = GetParam().make();
    env = rig_.env;
  }
  // gtest also calls this after a failed ASSERT or a skip in the test body, so tests can leave at
  // any point without undoing their set-ups.
  void TearDown() override { rig_.tear_down(); }

  // `name` in the test's folder.
  std::string at(const std::string& name) const { return rig_.root + "/" + name; }

  // A file at `path` that holds `bytes`, made through the Env.
  void make_file(const std::string& path, const std::string& bytes) {
    // create refuses a name that is taken, so the path must be free. A failed ASSERT leaves this
    // helper but not the test that called it, which is why the path is printed with each one.
    FileId file = no_file;
    ASSERT_TRUE(env->create(path, &file).ok()) << path;
    ASSERT_TRUE(env->write(file, bytes).ok()) << path;
    ASSERT_TRUE(env->close(file).ok()) << path;
  }

  // All the bytes of the file at `path`, read in pieces of `piece`.
  std::string read_all(const std::string& path, std::size_t piece = 4096) {
    // ASSERT cannot be used in a function that returns a value, so a failed open is noted with
    // EXPECT. The text returned then differs from what the tests write, so the caller's comparison
    // fails as well.
    FileId file = no_file;
    Status status = env->open_read(path, &file);
    EXPECT_TRUE(status.ok()) << path << ": " << status.reason;
    if (!status.ok()) return "<unreadable>";
    std::string bytes = read_rest(file, piece);
    EXPECT_TRUE(env->close(file).ok());
    return bytes;
  }

  // Reads from where the file now stands to its end and leaves it open. Only a read that gives 0
  // bytes counts as the end, not a short one: "hello world" in pieces of 3 takes at least four
  // reads and then one more that gives nothing. `piece` must not be 0, or the first read would
  // look like the end.
  std::string read_rest(FileId file, std::size_t piece = 4096) {
    std::string bytes;
    std::vector<char> buffer(piece);
    for (;;) {
      std::size_t got = 0;
      Status status = env->read(file, buffer.data(), buffer.size(), &got);
      EXPECT_TRUE(status.ok()) << status.reason;
      if (!status.ok() || got == 0) return bytes;
      bytes.append(buffer.data(), got);
    }
  }

  // Sorted, since the tests compare with fixed lists and should not rest on the order an Env lists
  // in. The order is by byte, so capitals come before small letters: "A" before "sub". A name
  // listed twice stays twice and fails the comparison.
  std::vector<std::string> names_in(const std::string& folder) {
    std::vector<FileEntry> entries;
    Status status = env->list_files(folder, &entries);
    EXPECT_TRUE(status.ok()) << folder << ": " << status.reason;
    std::vector<std::string> names;
    for (const FileEntry& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  Rig rig_;
  Env* env = nullptr;
};

// A failure of `code` that gives the system's reason alone: the name is the
// caller's to put in front, with about().
void expect_failure(const Status& status, Status::Code code, const std::string& path, const std::string& what) {
  // `path` must not be empty, as an empty text is found in any reason and the third check would
  // then fail. An operation on two paths is checked here for one of them.
  EXPECT_EQ(status.code, code) << what << ": " << status.reason;
  EXPECT_FALSE(status.reason.empty()) << what;
  EXPECT_EQ(status.reason.find(path), std::string::npos) << what << ": the reason names the file: " << status.reason;
  EXPECT_EQ(status.about("NEWS.BBS").reason, "NEWS.BBS: " + status.reason) << what;
}

TEST_P(EnvContract, AFileReadsInPiecesAndThenEndsEveryTime) {
  // Eleven bytes read in pieces of 3 leave a short piece at the end, so both full and partly
  // filled buffers are met.
  make_file(at("A"), "hello world");
  FileId file = no_file;
  ASSERT_TRUE(env->open_read(at("A"), &file).ok());
  EXPECT_FALSE(env->is_pipe(file));
  EXPECT_EQ(read_rest(file, 3), "hello world");
  // At the end a read gives nothing, however often it is asked.
  for (int again = 0; again < 2; ++again) {
    char byte;
    // Starts at a value other than 0, so a read that reports success without setting the count is
    // caught.
    std::size_t got = 7;
    EXPECT_TRUE(env->read(file, &byte, 1, &got).ok());
    EXPECT_EQ(got, 0u);
  }
  // Rewinding after the end has been reached shows that the end is not remembered: the whole
  // content comes again from the first byte.
  ASSERT_TRUE(env->rewind(file).ok());
  EXPECT_EQ(read_rest(file), "hello world");
  EXPECT_TRUE(env->close(file).ok());
  make_file(at("EMPTY"), "");
  EXPECT_EQ(read_all(at("EMPTY")), "");
}

TEST_P(EnvContract, OpenReadTellsNothingThereFromSomethingUnreadable) {
  // A folder is the case of something that stands there but cannot be read as a file. It has to
  // fail with another code than a missing file, or a caller would take it for nothing there.
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  struct Case {
    std::string path;
    Status::Code code;
  } cases[] = {
      {at("MISSING"), Status::Code::not_found},
      {at("nowhere/MISSING"), Status::Code::not_found},
      {at("sub"), Status::Code::failed},
  };
  for (const Case& c : cases) {
    FileId file = no_file;
    expect_failure(env->open_read(c.path, &file), c.code, c.path, "open_read " + c.path);
  }
}

// Where a path runs through a file, POSIX answers "Not a directory"
// (failed) and Windows "Path not found" (not_found), MemoryEnv as Windows;
// nothing is made there either way. A file where a folder is asked for is a
// failure on both.
TEST_P(EnvContract, APathThroughAFileLeadsNowhere) {
  make_file(at("F"), "f");
  // The calls run in the order written while the table is being filled, and the loop afterwards
  // only looks at their results. They can share `file` and `facts`, since nothing but the status
  // is checked.
  FileId file = no_file;
  FileFacts facts;
  struct Case {
    const char* what;
    Status status;
  } cases[] = {
      {"exists", env->exists(at("F/x"))},
      {"open_read", env->open_read(at("F/x"), &file)},
      {"open_untrusted", env->open_untrusted(at("F/x"), &file, &facts)},
      {"create", env->create(at("F/x"), &file)},
      {"open_append", env->open_append(at("F/x"), &file)},
      {"make_directory", env->make_directory(at("F/x"))},
      {"remove", env->remove(at("F/x"))},
  };
  for (const Case& c : cases) {
    // Either code passes because the systems differ here. What must hold everywhere is that the
    // call fails and gives a reason.
    EXPECT_TRUE(c.status.is_not_found() || c.status.code == Status::Code::failed) << c.what << ": " << c.status.reason;
    EXPECT_FALSE(c.status.reason.empty()) << c.what;
  }
  std::vector<FileEntry> entries;
  expect_failure(env->list_files(at("F"), &entries), Status::Code::failed, at("F"), "list_files of a file");
  expect_failure(env->check_writable(at("F")), Status::Code::failed, at("F"), "check_writable of a file");
  EXPECT_EQ(read_all(at("F")), "f");
}

TEST_P(EnvContract, AFifoOpensAtOnceWithoutAWriter) {
  // A skip returns from the test body, so set-ups come before the steps that need them. On POSIX a
  // plain open of a FIFO for reading waits for a writer; there is none here, so an Env that opened
  // it that way would hang this test.
  SKIP_UNLESS(rig_.fifo(at("FIFO")));
  FileId file = no_file;
  ASSERT_TRUE(env->open_read(at("FIFO"), &file).ok());
  EXPECT_TRUE(env->is_pipe(file));
  EXPECT_TRUE(env->close(file).ok());
}

TEST_P(EnvContract, CreateMakesANewFileAndNeverGoesThroughWhatStandsThere) {
  FileId file = no_file;
  ASSERT_TRUE(env->create(at("NEW"), &file).ok());
  ASSERT_TRUE(env->write(file, "new").ok());
  ASSERT_TRUE(env->close(file).ok());
  EXPECT_EQ(read_all(at("NEW")), "new");

  // A file, a folder: refused, and left as they are.
  expect_failure(env->create(at("NEW"), &file), Status::Code::failed, at("NEW"), "create over a file");
  EXPECT_EQ(read_all(at("NEW")), "new");
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  // The code is left open, but the call has to fail, and the listing after it shows that no file
  // was made inside the folder instead.
  EXPECT_FALSE(env->create(at("sub"), &file).ok());
  EXPECT_EQ(names_in(at("sub")), std::vector<std::string>{});
  expect_failure(env->create(at("nowhere/NEW"), &file), Status::Code::not_found, at("nowhere/NEW"),
                 "create in a missing folder");
}

TEST_P(EnvContract, CreateOverALinkFailsAndMakesNothingWhereItLeads) {
  // Nothing named TARGET is made, so the link leads nowhere. A create that followed it would
  // succeed and make TARGET, which the check for not_found would show.
  SKIP_UNLESS(rig_.symlink("TARGET", at("DANGLING")));
  FileId file = no_file;
  expect_failure(env->create(at("DANGLING"), &file), Status::Code::failed, at("DANGLING"),
                 "create over a dangling link");
  EXPECT_EQ(env->exists(at("TARGET")).code, Status::Code::not_found);
  EXPECT_TRUE(env->exists(at("DANGLING")).ok());
}

TEST_P(EnvContract, CreateOverALinkToAFileLeavesTheFile) {
  // The target holds bytes, so a create that went through the link and emptied the file would show
  // in the comparison below.
  make_file(at("TARGET"), "kept");
  SKIP_UNLESS(rig_.symlink("TARGET", at("LINK")));
  FileId file = no_file;
  EXPECT_FALSE(env->create(at("LINK"), &file).ok());
  EXPECT_EQ(read_all(at("TARGET")), "kept");
  // open_append goes through the link, unlike create.
  ASSERT_TRUE(env->open_append(at("LINK"), &file).ok());
  ASSERT_TRUE(env->write(file, "+").ok());
  ASSERT_TRUE(env->close(file).ok());
  EXPECT_EQ(read_all(at("TARGET")), "kept+");
}

TEST_P(EnvContract, OpenAppendMakesTheFileAndEveryWriteGoesToItsEnd) {
  // Two opens of one file show that a write goes to the file's end and not to a position kept by
  // each open. With positions of their own, "two " would overwrite "one " and the file would end
  // as "two three".
  FileId first = no_file, second = no_file;
  ASSERT_TRUE(env->open_append(at("LOG"), &first).ok());
  ASSERT_TRUE(env->open_append(at("LOG"), &second).ok());
  ASSERT_TRUE(env->write(first, "one ").ok());
  ASSERT_TRUE(env->write(second, "two ").ok());
  ASSERT_TRUE(env->write(first, "three").ok());
  ASSERT_TRUE(env->close(first).ok());
  ASSERT_TRUE(env->close(second).ok());
  EXPECT_EQ(read_all(at("LOG")), "one two three");
  // Opening a file that already holds bytes must keep them: the "!" lands after the 13 bytes
  // written before.
  ASSERT_TRUE(env->open_append(at("LOG"), &first).ok());
  ASSERT_TRUE(env->write(first, "!").ok());
  ASSERT_TRUE(env->close(first).ok());
  EXPECT_EQ(read_all(at("LOG")), "one two three!");

  // A folder cannot be opened for appending, and a missing parent folder is not made on the way.
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  EXPECT_FALSE(env->open_append(at("sub"), &first).ok());
  EXPECT_EQ(env->open_append(at("nowhere/LOG"), &first).code, Status::Code::not_found);
}

TEST_P(EnvContract, WritesLandInOrderAndSyncKeepsThem) {
  FileId file = no_file;
  ASSERT_TRUE(env->create(at("OUT"), &file).ok());
  ASSERT_TRUE(env->write(file, "ab").ok());
  ASSERT_TRUE(env->write_two(file, "cd", "ef").ok());
  // An empty first part and, on the next line, an empty write must both succeed and add nothing.
  // The parts come to 2, 4, 1 and 0 bytes, which gives the size of 7 checked through the open
  // file.
  ASSERT_TRUE(env->write_two(file, "", "g").ok());
  ASSERT_TRUE(env->write(file, "").ok());
  env->start_writeback(file);
  ASSERT_TRUE(env->sync(file).ok());
  FileFacts facts;
  ASSERT_TRUE(env->file_facts(file, &facts).ok());
  EXPECT_EQ(facts.size, 7u);
  ASSERT_TRUE(env->close(file).ok());
  EXPECT_EQ(read_all(at("OUT")), "abcdefg");
  // Syncing the file covers its bytes, while its name lies in the folder, which is synced
  // separately through the file's path.
  EXPECT_TRUE(env->sync_parent(at("OUT")).ok());
}

// Write-back is only a hint, which may still be under way as the writing
// goes on, and as a file is synced or closed and its number given to the
// next file: every file still holds what was written to it, in order. The
// files grow past the size from which the real Env hints on a thread.
TEST_P(EnvContract, WriteBackHintsLeaveEveryFileWhole) {
  // Each piece is this block with the round's digit before it and the piece's digit after it,
  // 3,145,730 bytes in all. The digits make a piece that lands in the wrong file or in the wrong
  // order show up.
  const std::string block(3 * 1024 * 1024, 'b');
  for (int round = 0; round < 4; ++round) {
    const std::string name = at("HINTED" + std::to_string(round));
    FileId file = no_file;
    ASSERT_TRUE(env->create(name, &file).ok());
    std::string written;
    for (int piece = 0; piece < 4; ++piece) {
      const std::string bytes = std::to_string(round) + block + std::to_string(piece);
      ASSERT_TRUE(env->write(file, bytes).ok());
      written += bytes;
      env->start_writeback(file);
    }
    // Rounds 1 and 3 sync before the close; rounds 0 and 2 close straight after the last hint.
    // Both ways of finishing a file with a hint perhaps still under way are covered.
    if (round % 2) {
      ASSERT_TRUE(env->sync(file).ok());
    }
    ASSERT_TRUE(env->close(file).ok());
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print about 12 MB of content
    // twice.
    EXPECT_TRUE(read_all(name) == written) << "round " << round;
  }
}

// Room set aside for far more than a file then holds is given back by its
// sync, or by its close when it is not synced; its bytes are as written.
TEST_P(EnvContract, RoomSetAsideAndNotWrittenIsGivenBack) {
  // The text comes to 4 + 3,145,728 + 5 = 3,145,737 bytes, with different ends so that a lost or
  // shifted start or tail would show.
  const std::string bytes = "news" + std::string(3 * 1024 * 1024, 'r') + "paper";
  for (const bool synced : {true, false}) {
    const std::string name = at(synced ? "SYNCED" : "CLOSED");
    FileId file = no_file;
    ASSERT_TRUE(env->create(name, &file).ok());
    // 64 MiB is asked for, about twenty times what is written. reserve gives no status to check,
    // so its effect is seen only in the room measured later.
    env->reserve(file, 64 * 1024 * 1024);
    ASSERT_TRUE(env->write(file, bytes.substr(0, 4)).ok());
    ASSERT_TRUE(env->write(file, bytes.substr(4)).ok());
    std::uint64_t room = 0;
    std::string untold;
    // With a sync, the room is measured while the file is still open, so the sync itself must have
    // given it back. Without one, it is measured after the close, the last step that can do so.
    if (synced) {
      ASSERT_TRUE(env->sync(file).ok());
      untold = rig_.room_of(name, &room);
    }
    ASSERT_TRUE(env->close(file).ok());
    if (!synced) untold = rig_.room_of(name, &room);
    EXPECT_TRUE(read_all(name) == bytes) << name;
    // The bytes are compared before this skip, so the content is checked even where room cannot be
    // measured.
    SKIP_UNLESS(untold);
    // The limit is the content plus 1 MiB, 4,194,313 bytes. That leaves space for whole blocks and
    // the file system's own use, yet is far below the 67,108,864 bytes set aside.
    EXPECT_LT(room, bytes.size() + 1024 * 1024) << name;
  }
}

TEST_P(EnvContract, AHandleDoesOnlyWhatItWasOpenedFor) {
  make_file(at("A"), "bytes");
  FileId in = no_file;
  ASSERT_TRUE(env->open_read(at("A"), &in).ok());
  // Only failure and a reason are asked for, not a certain code. The content is read again
  // afterwards to show that the refused write changed nothing.
  Status write = env->write(in, "more");
  EXPECT_FALSE(write.ok());
  EXPECT_FALSE(write.reason.empty());
  ASSERT_TRUE(env->close(in).ok());
  EXPECT_EQ(read_all(at("A")), "bytes");

  FileId out = no_file;
  ASSERT_TRUE(env->create(at("B"), &out).ok());
  char buffer[8];
  std::size_t got = 0;
  Status read = env->read(out, buffer, sizeof buffer, &got);
  EXPECT_FALSE(read.ok());
  EXPECT_FALSE(read.reason.empty());
  ASSERT_TRUE(env->close(out).ok());
  // A file is given up once.
  EXPECT_FALSE(env->close(out).ok());
}

TEST_P(EnvContract, RenameReplacesInOneStepAndAnOpenFileKeepsItsBytes) {
  make_file(at("OLD"), "old bytes");
  make_file(at("NEW"), "new bytes");
  FileId in = no_file;
  ASSERT_TRUE(env->open_read(at("OLD"), &in).ok());
  // `in` is still open on the old file. The name must move on to the new bytes while the open file
  // goes on reading the old ones, as a reader at work during a replacement would.
  Status status = env->rename(at("NEW"), at("OLD"));
  if (rig_.open_file_refuses_rename) {
    // Windows replaces no file that is open, not even one this process
    // opened sharing its deletion: refused, both files as they were.
    expect_failure(status, Status::Code::failed, at("OLD"), "rename over an open file");
    EXPECT_EQ(read_rest(in), "old bytes");
    ASSERT_TRUE(env->close(in).ok());
    EXPECT_EQ(read_all(at("NEW")), "new bytes");
    // Tried again now that the file is closed, so both branches reach the checks below in the same
    // state.
    status = env->rename(at("NEW"), at("OLD"));
  } else {
    ASSERT_TRUE(status.ok()) << status.reason;
    EXPECT_EQ(read_rest(in), "old bytes");
    ASSERT_TRUE(env->close(in).ok());
  }
  ASSERT_TRUE(status.ok()) << status.reason;
  EXPECT_EQ(read_all(at("OLD")), "new bytes");
  EXPECT_EQ(env->exists(at("NEW")).code, Status::Code::not_found);

  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  ASSERT_TRUE(env->rename_in_order(at("OLD"), at("sub/MOVED")).ok());
  EXPECT_EQ(read_all(at("sub/MOVED")), "new bytes");
  // The listing shows that neither old name is left behind and no helper file remains in the root.
  EXPECT_EQ(names_in(rig_.root), std::vector<std::string>{"sub"});
}

TEST_P(EnvContract, AFileHeldAgainstDeletionIsNeitherReplacedNorRemoved) {
  make_file(at("HELD"), "held");
  make_file(at("NEW"), "new");
  SKIP_UNLESS(rig_.hold_against_deletion(at("HELD")));
  // The check made beforehand has to agree with what the rename and the removal then do, or a
  // caller who relies on it would be refused halfway.
  expect_failure(env->check_replaceable(at("HELD")), Status::Code::failed, at("HELD"), "check_replaceable");
  expect_failure(env->rename(at("NEW"), at("HELD")), Status::Code::failed, at("HELD"), "rename over it");
  expect_failure(env->remove(at("HELD")), Status::Code::failed, at("HELD"), "remove");
  EXPECT_EQ(read_all(at("HELD")), "held");
  EXPECT_EQ(read_all(at("NEW")), "new");
}

TEST_P(EnvContract, ARefusedRenameLeavesBothEnds) {
  make_file(at("A"), "a");
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  struct Case {
    std::string from, to;
    Status::Code code;
  } cases[] = {
      {at("MISSING"), at("B"), Status::Code::not_found},
      {at("A"), at("nowhere/B"), Status::Code::not_found},
      {at("A"), at("sub"), Status::Code::failed},
  };
  for (const Case& c : cases) {
    // The status is checked here and not with expect_failure because two paths take part. The
    // three cases are a missing source, a missing target folder and a folder standing where the
    // file should go.
    Status status = env->rename(c.from, c.to);
    EXPECT_EQ(status.code, c.code) << c.from << " -> " << c.to << ": " << status.reason;
    EXPECT_FALSE(status.reason.empty()) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(read_all(at("A")), "a");
  EXPECT_EQ(names_in(at("sub")), std::vector<std::string>{});
}

TEST_P(EnvContract, ALinkIsASecondNameOfTheSameFile) {
  make_file(at("A"), "shared");
  ASSERT_TRUE(env->link(at("A"), at("B")).ok());
  FileId file = no_file;
  // Written through the second name and read through the first: a link that had made a copy would
  // leave "shared" without the "!".
  ASSERT_TRUE(env->open_append(at("B"), &file).ok());
  ASSERT_TRUE(env->write(file, "!").ok());
  FileFacts facts;
  ASSERT_TRUE(env->file_facts(file, &facts).ok());
  // Counted through the open file, so the number belongs to the file itself and is 2 whichever
  // name it was opened by.
  EXPECT_EQ(facts.names, 2u);
  ASSERT_TRUE(env->close(file).ok());
  EXPECT_EQ(read_all(at("A")), "shared!");

  PathIdentity a, b;
  ASSERT_TRUE(env->identify(at("A"), &a).ok());
  ASSERT_TRUE(env->identify(at("B"), &b).ok());
  // An empty identity stands for no file, and two empty ones would be equal. The comparison that
  // follows proves something only after this check.
  EXPECT_FALSE(a.file.empty());
  EXPECT_EQ(a.file, b.file);
  EXPECT_NE(a.name, b.name);

  // A name already there is never replaced by a link.
  make_file(at("C"), "c");
  expect_failure(env->link(at("A"), at("C")), Status::Code::failed, at("C"), "link onto a file");
  EXPECT_EQ(read_all(at("C")), "c");
  EXPECT_EQ(env->link(at("MISSING"), at("D")).code, Status::Code::not_found);
  EXPECT_EQ(env->exists(at("D")).code, Status::Code::not_found);

  // Removing one name leaves the other with the bytes.
  ASSERT_TRUE(env->remove(at("A")).ok());
  EXPECT_EQ(read_all(at("B")), "shared!");
}

TEST_P(EnvContract, ProbeLinkTriesAndLeavesNothing) {
  make_file(at("A"), "a");
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  EXPECT_TRUE(env->probe_link(at("A"), at("sub/NOT-YET")).ok());
  EXPECT_TRUE(env->probe_link(at("A"), at("B")).ok());
  // Both trials succeeded, yet neither tried name is left: the root lists just what the test made.
  EXPECT_EQ(names_in(rig_.root), (std::vector<std::string>{"A", "sub"}));
  EXPECT_EQ(names_in(at("sub")), std::vector<std::string>{});
  EXPECT_EQ(env->probe_link(at("A"), at("nowhere/B")).code, Status::Code::not_found);
}

TEST_P(EnvContract, LinksAndRenamesAcrossVolumesAreRefused) {
  std::string other;
  SKIP_UNLESS(rig_.other_volume(&other));
  make_file(at("A"), "a");
  std::string here, there;
  ASSERT_TRUE(env->volume_of(at("A"), &here).ok());
  // "/B" is not there yet, so the volume has to be told from its folder. The two names are
  // compared before the refusals, which would prove nothing on one and the same volume.
  ASSERT_TRUE(env->volume_of(other + "/B", &there).ok());
  EXPECT_NE(here, there);
  expect_failure(env->link(at("A"), other + "/B"), Status::Code::failed, other + "/B", "link across volumes");
  expect_failure(env->probe_link(at("A"), other + "/B"), Status::Code::failed, other + "/B",
                 "probe_link across volumes");
  expect_failure(env->rename(at("A"), other + "/B"), Status::Code::failed, other + "/B", "rename across volumes");
  // None of the three refused calls may leave anything on the other side, and a rename may not
  // fall back on copying the file and removing the source.
  EXPECT_EQ(names_in(other), std::vector<std::string>{});
  EXPECT_EQ(read_all(at("A")), "a");
}

TEST_P(EnvContract, LinksAreRefusedWhereTheFileSystemHasNone) {
  std::string folder;
  SKIP_UNLESS(rig_.without_links(&folder));
  // Paths are built from `folder` and not with at(), because the folder without links may be a
  // mount below the root.
  make_file(folder + "/A", "a");
  expect_failure(env->link(folder + "/A", folder + "/B"), Status::Code::failed, folder + "/B",
                 "link where links are refused");
  expect_failure(env->probe_link(folder + "/A", folder + "/B"), Status::Code::failed, folder + "/B",
                 "probe_link where links are refused");
  EXPECT_EQ(env->exists(folder + "/B").code, Status::Code::not_found);
  // A rename needs no second name.
  ASSERT_TRUE(env->rename(folder + "/A", folder + "/C").ok());
  EXPECT_EQ(read_all(folder + "/C"), "a");
}

TEST_P(EnvContract, AWriteToAFullDiskFailsWithTheSystemsReason) {
  // The path lies outside the test's folder, so nothing may be made or removed there. It is opened
  // for appending because create refuses a name that already exists.
  std::string path;
  SKIP_UNLESS(rig_.full_disk(&path));
  FileId file = no_file;
  ASSERT_TRUE(env->open_append(path, &file).ok());
  // A write is given no path, so the name passed here is merely one the reason must not hold. The
  // failure has to come from the write itself: the close below succeeds, with no bytes left over
  // for it to lose.
  expect_failure(env->write(file, "news"), Status::Code::failed, "NEWS.BBS", "write to a full disk");
  expect_failure(env->write_two(file, "news", "paper"), Status::Code::failed, "NEWS.BBS", "write_two to a full disk");
  ASSERT_TRUE(env->close(file).ok());
}

TEST_P(EnvContract, NewFoldersAndAttributesTakeTheModelsPermissionBits) {
  ASSERT_TRUE(env->make_directory(at("model")).ok());
  ASSERT_TRUE(env->make_directory(at("old")).ok());
  make_file(at("FROM"), "f");
  make_file(at("TO"), "t");
  // The model carries set-group-ID and the source file set-user-ID, so the test can tell that the
  // first is passed on and the second is not. The bits of "old" and "TO" differ from those of
  // their models, or a change could not be seen.
  SKIP_UNLESS(rig_.set_mode(at("model"), 02750));
  SKIP_UNLESS(rig_.set_mode(at("old"), 0700));
  SKIP_UNLESS(rig_.set_mode(at("FROM"), 04640));
  SKIP_UNLESS(rig_.set_mode(at("TO"), 0600));
  bool made = false;
  ASSERT_TRUE(env->make_directory_like(at("new"), at("model"), &made).ok());
  // A folder made with the mode alone would fall short under a strict umask: with 077, 0750
  // becomes 0700. The full 02750 shows that the bits are set after the umask has had its say.
  EXPECT_EQ(rig_.mode_of(at("new")), 02750) << "set-group-ID and all, whatever the umask";
  ASSERT_TRUE(env->make_directory_like(at("old"), at("model"), &made).ok());
  EXPECT_EQ(rig_.mode_of(at("old")), 0700) << "a folder already there is left as it is";
  ASSERT_TRUE(env->copy_attributes(at("FROM"), at("TO")).ok());
  // From 04640 the leading 4, set-user-ID, is dropped and 0640 is left, where the file had 0600
  // before.
  EXPECT_EQ(rig_.mode_of(at("TO")), 0640) << "the permission bits, never set-user-ID";
  EXPECT_EQ(read_all(at("TO")), "t");
}

TEST_P(EnvContract, RemoveTakesAwayOneNameAndNeverAFolder) {
  make_file(at("A"), "a");
  FileId in = no_file;
  // Opened before the removal, so the removal has to work on a file in use and the reader has to
  // get its bytes although the name is gone.
  ASSERT_TRUE(env->open_read(at("A"), &in).ok());
  ASSERT_TRUE(env->remove(at("A")).ok());
  // The open file keeps its bytes.
  EXPECT_EQ(read_rest(in), "a");
  ASSERT_TRUE(env->close(in).ok());
  EXPECT_EQ(env->exists(at("A")).code, Status::Code::not_found);
  expect_failure(env->remove(at("A")), Status::Code::not_found, at("A"), "remove of nothing");

  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  expect_failure(env->remove(at("sub")), Status::Code::failed, at("sub"), "remove of a folder");
  EXPECT_TRUE(env->exists(at("sub")).ok());
  EXPECT_EQ(names_in(rig_.root), std::vector<std::string>{"sub"});
}

TEST_P(EnvContract, RemoveOfALinkTakesTheLinkAlone) {
  SKIP_UNLESS(rig_.symlink("TARGET", at("DANGLING")));
  ASSERT_TRUE(env->remove(at("DANGLING")).ok());
  // exists looks at the link and not through it. The listing below is the stronger check, as it
  // would show a leftover link in any case.
  EXPECT_EQ(env->exists(at("DANGLING")).code, Status::Code::not_found);
  EXPECT_EQ(names_in(rig_.root), std::vector<std::string>{});
}

TEST_P(EnvContract, ExistsTellsWhatStandsAtAPath) {
  make_file(at("A"), "a");
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  EXPECT_TRUE(env->exists(at("A")).ok());
  EXPECT_TRUE(env->exists(at("sub")).ok());
  expect_failure(env->exists(at("MISSING")), Status::Code::not_found, at("MISSING"), "exists of nothing");
  expect_failure(env->exists(at("nowhere/MISSING")), Status::Code::not_found, at("MISSING"),
                 "exists in a missing folder");
}

TEST_P(EnvContract, ExistsOnABrokenLinkSeesTheLink) {
  SKIP_UNLESS(rig_.symlink("TARGET", at("DANGLING")));
  EXPECT_TRUE(env->exists(at("DANGLING")).ok());
  // A link that leads nowhere is still a name in the folder, so it is listed and can be replaced:
  // a rename over it takes the link's place and needs no target.
  EXPECT_EQ(names_in(rig_.root), std::vector<std::string>{"DANGLING"});
  EXPECT_TRUE(env->check_replaceable(at("DANGLING")).ok());
}

TEST_P(EnvContract, ListFilesNamesEveryKindOnceWithItsSizeAndTime) {
  make_file(at("A"), "12345");
  make_file(at("B"), "");
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  // A file one level down, which must not turn up in the root's listing: the count below is 3, not
  // 4.
  make_file(at("sub/INNER"), "x");
  std::vector<FileEntry> entries;
  ASSERT_TRUE(env->list_files(rig_.root, &entries).ok());
  std::sort(entries.begin(), entries.end(), [](const FileEntry& x, const FileEntry& y) { return x.name < y.name; });
  // Asserted and not just expected, as the lines below index the first three entries.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "A");
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_EQ(entries[1].name, "B");
  EXPECT_EQ(entries[1].size, 0u);
  EXPECT_EQ(entries[2].name, "sub");
  // A file's time is the file clock's, as its handle tells it too.
  EXPECT_GT(env->file_clock_second(), 0);
  // The file was written before the clock is read here, so its time cannot lie ahead. The
  // comparison works only if both come from the same clock.
  EXPECT_LE(entries[0].modified, env->file_clock());
  FileId file = no_file;
  FileFacts facts;
  ASSERT_TRUE(env->open_untrusted(at("A"), &file, &facts).ok());
  ASSERT_NE(file, no_file);
  EXPECT_EQ(facts.modified, entries[0].modified);
  ASSERT_TRUE(env->close(file).ok());

  expect_failure(env->list_files(at("nowhere"), &entries), Status::Code::not_found, at("nowhere"),
                 "list of a missing folder");
}

TEST_P(EnvContract, OpenUntrustedOpensOnlyAPlainFileNoOneWrites) {
  make_file(at("PLAIN"), "plain");
  FileId file = no_file;
  FileFacts facts;
  ASSERT_TRUE(env->open_untrusted(at("PLAIN"), &file, &facts).ok());
  ASSERT_NE(file, no_file);
  EXPECT_EQ(facts.kind, FileFacts::Kind::regular);
  EXPECT_EQ(facts.names, 1u);
  EXPECT_EQ(facts.size, 5u);
  EXPECT_FALSE(facts.held_for_writing);
  PathIdentity identity;
  ASSERT_TRUE(env->identify(at("PLAIN"), &identity).ok());
  // The identity told from the open file equals the one told from its path, so a caller can check
  // that the file it holds is the one it named.
  EXPECT_EQ(facts.file, identity.file);
  EXPECT_EQ(read_rest(file), "plain");
  ASSERT_TRUE(env->close(file).ok());

  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  ASSERT_TRUE(env->open_untrusted(at("sub"), &file, &facts).ok());
  // The call succeeds although no file is opened: `facts` says what stands there, and no_file says
  // it was left alone. A caller has to look at `file` and not at the status alone.
  EXPECT_EQ(file, no_file);
  EXPECT_EQ(facts.kind, FileFacts::Kind::other);

  expect_failure(env->open_untrusted(at("MISSING"), &file, &facts), Status::Code::not_found, at("MISSING"),
                 "open_untrusted of nothing");
  EXPECT_EQ(file, no_file);
}

TEST_P(EnvContract, OpenUntrustedTellsALinkAndAFifoWithoutOpeningThem) {
  FileId file = no_file;
  FileFacts facts;
  // Tested with an if and not with SKIP_UNLESS, as a skip would also drop the part about the link
  // below where there are no FIFOs.
  if (rig_.fifo(at("FIFO")).empty()) {
    ASSERT_TRUE(env->open_untrusted(at("FIFO"), &file, &facts).ok());
    EXPECT_EQ(file, no_file);
    EXPECT_EQ(facts.kind, FileFacts::Kind::other);
  }
  SKIP_UNLESS(rig_.symlink("TARGET", at("DANGLING")));
  ASSERT_TRUE(env->open_untrusted(at("DANGLING"), &file, &facts).ok());
  EXPECT_EQ(file, no_file);
  EXPECT_EQ(facts.kind, FileFacts::Kind::link);
}

TEST_P(EnvContract, OpenUntrustedLeavesAFileBeingWritten) {
  make_file(at("HELD"), "half");
  SKIP_UNLESS(rig_.hold_for_writing(at("HELD")));
  FileId file = no_file;
  FileFacts facts;
  // A file someone is writing is reported through held_for_writing with an ok status, not as an
  // error, so the caller can tell it from one that is missing or broken.
  ASSERT_TRUE(env->open_untrusted(at("HELD"), &file, &facts).ok());
  EXPECT_EQ(file, no_file);
  EXPECT_TRUE(facts.held_for_writing);
}

TEST_P(EnvContract, MakeDirectoryMakesAFolderOrFindsOne) {
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  EXPECT_TRUE(env->make_directory(at("sub")).ok());
  bool made = false;
  ASSERT_TRUE(env->make_directory_like(at("like"), at("sub"), &made).ok());
  EXPECT_TRUE(env->make_directory_like(at("like"), at("sub"), &made).ok());
  // Files made inside both folders show that these are real folders to work in, and that the
  // second calls have left them in place.
  make_file(at("sub/INNER"), "x");
  make_file(at("like/INNER"), "y");
  EXPECT_EQ(names_in(rig_.root), (std::vector<std::string>{"like", "sub"}));

  make_file(at("FILE"), "f");
  expect_failure(env->make_directory(at("FILE")), Status::Code::failed, at("FILE"), "make_directory over a file");
  EXPECT_EQ(read_all(at("FILE")), "f");
  // Parent folders are not made on the way; each level has to be asked for in turn.
  EXPECT_FALSE(env->make_directory(at("nowhere/sub")).ok());
}

// The caller syncs a new folder's name into its parent, and only then: made
// is the call's own knowledge of whether it made the folder.
TEST_P(EnvContract, MadeIsReportedOnlyByTheCallThatMadeTheFolder) {
  ASSERT_TRUE(env->make_directory(at("model")).ok());
  ASSERT_TRUE(env->make_directory(at("standing")).ok());
  make_file(at("FILE"), "f");
  // The order of the cases matters: the second finds the folder that the first has made.
  struct Case {
    const char* what;
    std::string path;
    bool ok, made;
  } cases[] = {
      {"a new folder", at("new"), true, true},
      {"the same folder again", at("new"), true, false},
      {"a folder that stood before", at("standing"), true, false},
      {"over a file", at("FILE"), false, false},
      {"in a folder that is not there", at("nowhere/sub"), false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a call that leaves `made` untouched fails.
    // This also asks that a failing call set it to false.
    bool made = !c.made;
    Status status = env->make_directory_like(c.path, at("model"), &made);
    EXPECT_EQ(status.ok(), c.ok) << c.what << ": " << status.reason;
    EXPECT_EQ(made, c.made) << c.what;
  }
  EXPECT_EQ(names_in(rig_.root), (std::vector<std::string>{"FILE", "model", "new", "standing"}));
  EXPECT_EQ(read_all(at("FILE")), "f");
}

TEST_P(EnvContract, MakeDirectoryOverALinkFails) {
  // The name is taken by the link, so no folder can be made under it, and none may be made at the
  // place it leads to.
  SKIP_UNLESS(rig_.symlink("TARGET", at("DANGLING")));
  EXPECT_FALSE(env->make_directory(at("DANGLING")).ok());
  EXPECT_EQ(env->exists(at("TARGET")).code, Status::Code::not_found);
}

TEST_P(EnvContract, CheckWritableAndCheckReplaceableOnlyLook) {
  make_file(at("A"), "a");
  EXPECT_TRUE(env->check_writable(rig_.root).ok());
  EXPECT_TRUE(env->check_replaceable(at("A")).ok());
  // The checks must not leave a trial file behind: the folder still lists "A" alone.
  EXPECT_EQ(names_in(rig_.root), std::vector<std::string>{"A"});
  expect_failure(env->check_writable(at("nowhere")), Status::Code::not_found, at("nowhere"),
                 "check_writable of a missing folder");
  expect_failure(env->check_replaceable(at("MISSING")), Status::Code::not_found, at("MISSING"),
                 "check_replaceable of nothing");
}

TEST_P(EnvContract, AReadOnlyFolderIsNotWritableNorItsFilesReplaceable) {
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  // Made before the folder is closed to new names, as it could not be made afterwards.
  make_file(at("sub/A"), "a");
  SKIP_UNLESS(rig_.read_only(at("sub")));
  expect_failure(env->check_writable(at("sub")), Status::Code::failed, at("sub"), "check_writable");
  // Replacing a file changes its folder, so the folder's right decides, although the file itself
  // could still be written.
  expect_failure(env->check_replaceable(at("sub/A")), Status::Code::failed, at("sub/A"), "check_replaceable");
  FileId file = no_file;
  EXPECT_FALSE(env->create(at("sub/B"), &file).ok());
  EXPECT_FALSE(env->open_append(at("sub/B"), &file).ok());
}

TEST_P(EnvContract, ResolveLinkLeavesAPathThatIsNoLink) {
  make_file(at("A"), "a");
  for (const std::string& path : {at("A"), at("MISSING")}) {
    std::string resolved;
    ASSERT_TRUE(env->resolve_link(path, &resolved).ok()) << path;
    // The Env may answer with another spelling of the same path, so the places are compared
    // through identify and not as text.
    PathIdentity want, got;
    ASSERT_TRUE(env->identify(path, &want).ok());
    ASSERT_TRUE(env->identify(resolved, &got).ok());
    EXPECT_EQ(got.name, want.name) << path << " resolved to " << resolved;
  }
}

TEST_P(EnvContract, ResolveLinkFollowsARelativeLinkFromItsOwnFolder) {
  SKIP_UNLESS(rig_.follows_no_links);
  // The links lie at different depths on purpose: "TARGET" in sub/LINK means sub/TARGET. Read from
  // the root or from the current folder, it would lead to a file that is not there.
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  make_file(at("sub/TARGET"), "t");
  SKIP_UNLESS(rig_.symlink("TARGET", at("sub/LINK")));
  // A second link to a link, and one to a file not there yet.
  SKIP_UNLESS(rig_.symlink("sub/LINK", at("OUTER")));
  SKIP_UNLESS(rig_.symlink("LATER", at("sub/UNMADE")));
  struct Case {
    std::string link, leads_to;
  } cases[] = {
      {at("sub/LINK"), at("sub/TARGET")}, {at("OUTER"), at("sub/TARGET")}, {at("sub/UNMADE"), at("sub/LATER")}};
  // OUTER takes two steps: "sub/LINK" is read from the root, and the "TARGET" found there is read
  // from sub. UNMADE shows that the last part of the way need not exist.
  for (const Case& c : cases) {
    std::string resolved;
    ASSERT_TRUE(env->resolve_link(c.link, &resolved).ok()) << c.link;
    PathIdentity want, got;
    ASSERT_TRUE(env->identify(c.leads_to, &want).ok());
    ASSERT_TRUE(env->identify(resolved, &got).ok());
    EXPECT_EQ(got.name, want.name) << c.link << " resolved to " << resolved;
  }
}

TEST_P(EnvContract, ResolveLinkFailsForALoop) {
  SKIP_UNLESS(rig_.follows_no_links);
  // LOOP-A dangles until the next line makes LOOP-B, which closes the circle. A resolver without a
  // limit on its steps would not come back from this.
  SKIP_UNLESS(rig_.symlink("LOOP-B", at("LOOP-A")));
  SKIP_UNLESS(rig_.symlink("LOOP-A", at("LOOP-B")));
  std::string resolved;
  EXPECT_EQ(env->resolve_link(at("LOOP-A"), &resolved).code, Status::Code::failed);
}

TEST_P(EnvContract, IdentifyTellsOnePlaceByAnySpellingAndOneFileByAnyName) {
  // The folder is needed for the spelling "sub/../A", which POSIX can follow only if sub is there.
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  make_file(at("A"), "a");
  make_file(at("B"), "b");
  // One name that exists and one that does not: the place must be the same for all three spellings
  // in both cases, while for the second the file part is empty throughout.
  for (const std::string& name : {std::string("A"), std::string("NOT-YET")}) {
    PathIdentity plain, dotted, back;
    ASSERT_TRUE(env->identify(at(name), &plain).ok());
    ASSERT_TRUE(env->identify(at("./" + name), &dotted).ok());
    ASSERT_TRUE(env->identify(at("sub/../" + name), &back).ok());
    EXPECT_EQ(dotted.name, plain.name) << name;
    EXPECT_EQ(back.name, plain.name) << name;
    EXPECT_EQ(dotted.file, plain.file) << name;
    EXPECT_EQ(back.file, plain.file) << name;
  }
  PathIdentity a, b, none;
  ASSERT_TRUE(env->identify(at("A"), &a).ok());
  ASSERT_TRUE(env->identify(at("B"), &b).ok());
  ASSERT_TRUE(env->identify(at("NOT-YET"), &none).ok());
  EXPECT_NE(a.file, b.file);
  EXPECT_NE(a.name, b.name);
  EXPECT_TRUE(none.file.empty());
}

TEST_P(EnvContract, CopyAttributesNeedsAFileToCopyFrom) {
  make_file(at("B"), "b");
  expect_failure(env->copy_attributes(at("MISSING"), at("B")), Status::Code::not_found, at("MISSING"),
                 "copy_attributes from nothing");
}

TEST_P(EnvContract, VolumeOfNamesTheFolderBeforeTheFileIsThere) {
  make_file(at("A"), "a");
  std::string a, later;
  ASSERT_TRUE(env->volume_of(at("A"), &a).ok());
  ASSERT_TRUE(env->volume_of(at("NOT-YET"), &later).ok());
  EXPECT_FALSE(a.empty());
  // A file about to be made is told to be on the same volume as its neighbour, which lets a caller
  // find out beforehand whether a link or rename can work.
  EXPECT_EQ(a, later);
  EXPECT_EQ(env->volume_of(at("nowhere/A"), &a).code, Status::Code::not_found);
}

TEST_P(EnvContract, ALockIsHeldUntilItsFileIsClosed) {
  FileId lock = no_file, again = no_file;
  ASSERT_TRUE(env->lock(at("LOCK"), false, &lock).ok());
  EXPECT_TRUE(env->exists(at("LOCK")).ok());
  // The second attempt comes from the same process and must still be refused. A lock that belongs
  // to the process, as fcntl record locks do, would be granted here; the lock has to belong to the
  // open file.
  Status busy = env->lock(at("LOCK"), false, &again);
  EXPECT_EQ(busy.code, Status::Code::busy) << busy.reason;
  EXPECT_FALSE(busy.reason.empty());
  ASSERT_TRUE(env->close(lock).ok());
  // The lock file is still there after the close, so it is the closing that frees the lock. A
  // leftover file by itself must not look like a holder.
  ASSERT_TRUE(env->lock(at("LOCK"), false, &again).ok());
  // The holder may remove the lock file as it finishes: the next run makes
  // it anew.
  ASSERT_TRUE(env->remove(at("LOCK")).ok());
  ASSERT_TRUE(env->close(again).ok());
  ASSERT_TRUE(env->lock(at("LOCK"), true, &lock).ok());
  ASSERT_TRUE(env->close(lock).ok());

  // A lock makes its file but not the folder for it, and a folder standing at the path is a
  // failure, not a lock that is busy.
  EXPECT_EQ(env->lock(at("nowhere/LOCK"), false, &lock).code, Status::Code::not_found);
  ASSERT_TRUE(env->make_directory(at("sub")).ok());
  EXPECT_EQ(env->lock(at("sub"), false, &lock).code, Status::Code::failed);
  EXPECT_EQ(names_in(at("sub")), std::vector<std::string>{});
}

// Nothing in this binary asks for a stop, so each Env has to start out with none.
TEST_P(EnvContract, NoStopIsRequestedUntilOneIs) { EXPECT_EQ(env->stop_requested(), StopRequest::none); }

INSTANTIATE_TEST_SUITE_P(Envs, EnvContract,
                         ::testing::Values(Flavour{"Memory", make_memory},
                                           Flavour{"FaultOverMemory", make_fault_over_memory},
                                           Flavour{"Real", make_real}, Flavour{"FaultOverReal", make_fault_over_real}),
                         [](const ::testing::TestParamInfo<Flavour>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirel::testing

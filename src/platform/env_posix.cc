// The Env of POSIX systems: plain file descriptors, flock, localtime_r and
// ANSI/VT sequences for the terminal.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <map>
#include <cstdlib>
#include <optional>
#include <set>
#include <limits>
#include <string>
#include <vector>

#include "platform/env.h"

namespace quirel {
namespace {

// The one place where errno becomes a Status.
Status from_errno(int error) {
  std::string reason = strerror(error);
  if (error == ENOENT) return Status::not_found(reason);
  if (error == EWOULDBLOCK) return Status::busy(reason);
  return Status::failed(reason);
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status();
}

Status write_all_two(int fd, std::string_view first, std::string_view second) {
  while (!first.empty()) {
    struct iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                              {const_cast<char*>(second.data()), second.size()}};
    ssize_t n = ::writev(fd, pieces, 2);
    if (n < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    std::size_t written = static_cast<std::size_t>(n);
    std::size_t from_first = std::min(written, first.size());
    first.remove_prefix(from_first);
    second.remove_prefix(written - from_first);
  }
  return write_all(fd, second);
}

// Clears O_NONBLOCK, which an open sets only so as not to wait for a FIFO's
// other end; on failure the file is closed.
Status blocking_again(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    Status status = from_errno(errno);
    ::close(fd);
    return status;
  }
  return Status();
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

// `name` with its ASCII letters in the other case.
std::string other_case(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::string upper_case(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// Whether the folder `dir` finds its names without regard to case: a folder
// of ext4 or f2fs with case folding on, and every folder of FAT, exFAT and
// the like, through the kernel or FUSE. Asked of the folder itself: its
// flags; then a name it holds, looked up in the other case (not found: it
// tells case; the same file: it does not; another file, as a case-sensitive
// folder with both NEWS.BBS and news.bbs gives, or FUSE's own numbers for
// each spelling: the next name is tried); then the kind of file system; and
// last a probe file of its own, made and removed at once. Each folder is
// asked once a process.
bool folds_case(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat folder;
  if (fstat(fd, &folder) != 0) {
    ::close(fd);
    return false;
  }
  static std::map<std::pair<dev_t, ino_t>, bool> known;
  const std::pair<dev_t, ino_t> key{folder.st_dev, folder.st_ino};
  if (auto it = known.find(key); it != known.end()) {
    ::close(fd);
    return it->second;
  }
  int flags = 0;
  bool folds = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
  std::optional<bool> told;
  if (!folds) {
    int listed = ::dup(fd);
    DIR* names = listed < 0 ? nullptr : fdopendir(listed);
    if (!names && listed >= 0) ::close(listed);
    for (int seen = 0; names && !told && seen < 64; ++seen) {
      struct dirent* entry = readdir(names);
      if (entry == nullptr) break;
      std::string name = entry->d_name, other = other_case(name);
      if (name == "." || name == ".." || other == name) continue;
      struct stat as_listed, as_other;
      if (fstatat(fd, name.c_str(), &as_listed, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (fstatat(fd, other.c_str(), &as_other, AT_SYMLINK_NOFOLLOW) != 0)
        told = false;
      else if (as_other.st_dev == as_listed.st_dev && as_other.st_ino == as_listed.st_ino)
        told = true;
    }
    if (names) closedir(names);
  }
  if (!folds && told) folds = *told;
  if (!folds && !told) {
    // MS-DOS/VFAT and exFAT through the kernel.
    struct statfs fs;
    folds = fstatfs(fd, &fs) == 0 && (fs.f_type == 0x4d44 || fs.f_type == 0x2011BAB0);
  }
  if (!folds && !told) {
    // A name that is this process's own: its other case is no other file.
    const std::string probe = "quirel-case-probe-" + std::to_string(getpid());
    int made = openat(fd, probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0) {
      ::close(made);
      struct stat st;
      folds = fstatat(fd, other_case(probe).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      unlinkat(fd, probe.c_str(), 0);
    }
  }
  ::close(fd);
  known[key] = folds;
  return folds;
}

// fsync on a file system or device that has nothing to make durable.
bool nothing_to_sync(int error) { return error == EINVAL || error == ENOTSUP; }

// fchown or fchmod refused because the file system keeps no owners or
// modes: FAT and exFAT (EPERM from the kernel's driver, ENOSYS through
// FUSE), and shares that do not support it.
bool no_owners_here(int error) {
  return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The stop signal received (0 for none), and whether standard output is a
// terminal whose cursor a run may have hidden. Only these are touched in the
// handler, which is async-signal-safe: a flag, and on a second signal a
// write(2) of the cursor sequence and the signal's default action.
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t cursor_on_terminal = 0;

extern "C" void on_stop_signal(int signal_number) {
  if (stop_signal == 0) {
    stop_signal = signal_number;
    return;
  }
  // A hangup comes more than once (from the shell of a closed terminal, and
  // from the system as the session ends) and asks for nothing new: the run
  // is already stopping, and only a second request by hand ends it at once.
  if (signal_number == SIGHUP) return;
  if (cursor_on_terminal) {
    static const char show_cursor[] = "\x1b[?25h";
    ssize_t ignored = ::write(STDOUT_FILENO, show_cursor, sizeof show_cursor - 1);
    (void)ignored;
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

Status interrupted() { return Status::failed("interrupted by a request to stop"); }

// Whether the compiled terminfo entry in `path` gives cursor addressing
// (the capability cup); nothing when there is no such entry or it cannot
// be read.
std::optional<bool> entry_places_cursor(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // The header and the booleans, numbers and string offsets that come
  // before cup's offset fit in this; an entry is a few kilobytes at most.
  unsigned char entry[4096];
  ssize_t size = ::read(fd, entry, sizeof entry);
  ::close(fd);
  auto number = [&](std::size_t at) { return entry[at] | entry[at + 1] << 8; };
  // The two formats: 16-bit numbers (octal 0432) and 32-bit ones (01036).
  constexpr int legacy = 0432, wide = 01036;
  if (size < 12 || (number(0) != legacy && number(0) != wide)) return std::nullopt;
  std::size_t at = 12 + number(2) + number(4);
  at += at % 2;
  at += number(6) * (number(0) == wide ? 4 : 2);
  // cup is string capability 10; an offset of -1 or -2 (0xFFFF, 0xFFFE)
  // means the terminal has none.
  constexpr std::size_t cursor_address = 10;
  if (number(8) <= static_cast<int>(cursor_address)) return false;
  at += 2 * cursor_address;
  if (at + 2 > static_cast<std::size_t>(size)) return std::nullopt;
  return number(at) < 0xFFFE;
}

// Whether the terminal that TERM names places the cursor, as the screen's
// layout needs: not when TERM is unset, empty or "dumb", nor when its
// terminfo entry has no cursor addressing. A terminal that no terminfo
// folder describes is taken to do it, as nearly every terminal does.
bool term_places_cursor() {
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0' || strcmp(term, "dumb") == 0) return false;
  const std::string name = term;
  if (name.find('/') != std::string::npos || name == "." || name == "..") return true;
  // The folders the terminfo library searches, in its order.
  std::vector<std::string> folders;
  if (const char* own = getenv("TERMINFO"); own && *own) folders.push_back(own);
  if (const char* home = getenv("HOME"); home && *home) folders.push_back(std::string(home) + "/.terminfo");
  if (const char* dirs = getenv("TERMINFO_DIRS"); dirs && *dirs) {
    std::string list = dirs;
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) folders.push_back(system);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const std::string& folder : folders)
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)})
      if (std::optional<bool> places = entry_places_cursor(folder + "/" + sub + "/" + name)) return *places;
  return true;
}

std::string file_identity(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

void facts_from(const struct stat& st, FileFacts* facts) {
  facts->kind = S_ISLNK(st.st_mode)   ? FileFacts::Kind::link
                : S_ISREG(st.st_mode) ? FileFacts::Kind::regular
                                      : FileFacts::Kind::other;
  facts->names = static_cast<std::uint64_t>(st.st_nlink);
  facts->size = static_cast<std::uint64_t>(st.st_size);
  facts->modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  facts->file = file_identity(st);
}

// Starts the kernel's write-back of files on a thread of its own: queueing
// the blocks to the disk is processor work that would otherwise hold up the
// copying, and on a machine with a second core it goes on meanwhile. Only a
// hint, as start_writeback() is; a file's hints are done with before it is
// synced or closed, so that none reaches a file number used again.
class WritebackThread {
 public:
  ~WritebackThread() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!thread_.joinable()) return;
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void start(int fd) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!thread_.joinable()) {
      // A newspaper of a few MiB is queued at once, as a thread would cost
      // more than it saves.
      struct stat st;
      if (fstat(fd, &st) == 0 && st.st_size < thread_from) {
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        return;
      }
      // No signal is taken on the thread: the run's own stop flag and the
      // reads it interrupts belong to the main thread.
      sigset_t all, before;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, &before);
      thread_ = std::thread([this] { work(); });
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (std::find(queue_.begin(), queue_.end(), fd) != queue_.end()) return;
    queue_.push_back(fd);
    wake_.notify_one();
  }

  // Waits until no hint for `fd` is queued or being done.
  void settle(int fd) {
    std::unique_lock<std::mutex> hold(mutex_);
    done_.wait(hold, [&] { return busy_ != fd && std::find(queue_.begin(), queue_.end(), fd) == queue_.end(); });
  }

 private:
  static constexpr off_t thread_from = 8 * 1024 * 1024;

  void work() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      wake_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      busy_ = queue_.front();
      queue_.pop_front();
      hold.unlock();
      sync_file_range(busy_, 0, 0, SYNC_FILE_RANGE_WRITE);
      hold.lock();
      busy_ = -1;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<int> queue_;
  int busy_ = -1;
  bool stopping_ = false;
  std::thread thread_;
};

// What a mkdir that failed with `error` means: ok when a folder (or a link
// to one) already stands at `path`, failed when anything else does or the
// folder could not be made.
Status folder_standing(const std::string& path, int error) {
  struct stat st;
  if (error == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status();
  if (error == EEXIST) return from_errno(ENOTDIR);
  return from_errno(error);
}

class PosixEnv : public Env {
 public:
  // SIGIO is what breaking a read lease would send (open_untrusted takes one
  // for an instant): it must not end the run.
  PosixEnv() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGIO, SIG_IGN);
  }

  Status open_read(const std::string& path, FileId* file) override {
    // O_NONBLOCK so that a FIFO without a writer does not hold the open;
    // reads wait as usual once it is cleared.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return from_errno(errno);
    if (Status status = blocking_again(fd); !status.ok()) return status;
    // A directory cannot be read as text, and a device such as /dev/zero
    // would never end: neither is a newspaper or an article.
    struct stat st;
    if (fstat(fd, &st) != 0) {
      Status status = from_errno(errno);
      ::close(fd);
      return status;
    }
    if (S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      ::close(fd);
      return S_ISDIR(st.st_mode) ? from_errno(EISDIR) : Status::failed("Is a device, not a file");
    }
    *file = fd;
    return Status();
  }

  bool is_pipe(FileId file) override {
    struct stat st;
    return fstat(file, &st) == 0 && S_ISFIFO(st.st_mode);
  }

  Status create(const std::string& path, FileId* file) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return from_errno(errno);
    *file = fd;
    return Status();
  }

  // O_APPEND makes each write(2) one step that finds the end and writes
  // there; O_NONBLOCK only for the open, so that a FIFO without a reader
  // fails at once instead of holding the run.
  Status open_append(const std::string& path, FileId* file) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return from_errno(errno);
    if (Status status = blocking_again(fd); !status.ok()) return status;
    *file = fd;
    return Status();
  }

  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override {
    for (;;) {
      if (stop_signal) {
        *got = 0;
        return interrupted();
      }
      ssize_t n = ::read(file, buffer, size);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return Status();
      }
      if (errno != EINTR) {
        *got = 0;
        return from_errno(errno);
      }
    }
  }

  Status write(FileId file, std::string_view bytes) override { return write_all(file, bytes); }

  Status write_two(FileId file, std::string_view first, std::string_view second) override {
    return write_all_two(file, first, second);
  }

  void start_writeback(FileId file) override { writeback_.start(file); }

  // Writing into room set aside at once spares the file system (ext4's
  // delayed allocation above all) its block-by-block bookkeeping. A file of
  // a few MiB costs more to reserve than it saves; and room is set aside
  // only where plenty is left besides, so that a run near a full disk does
  // not fail where it would have fitted.
  void reserve(FileId file, std::uint64_t size) override {
    struct statfs fs;
    if (size < reserve_from || fstatfs(file, &fs) != 0) return;
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_bsize);
    if (free_bytes / 4 < size || size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return;
    // A reservation that fails half way (a full disk, a signal) may still
    // hold some room; one the file system does not do (FAT) holds none.
    if (fallocate(file, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 ||
        (errno != EOPNOTSUPP && errno != ENOSYS))
      reserved_.insert(file);
  }

  Status sync(FileId file) override {
    writeback_.settle(file);
    give_back(file);
    if (fsync(file) != 0 && !nothing_to_sync(errno)) return from_errno(errno);
    return Status();
  }

  Status close(FileId file) override {
    writeback_.settle(file);
    give_back(file);
    if (::close(file) != 0 && errno != EINTR) return from_errno(errno);
    return Status();
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return from_errno(errno);
    return Status();
  }

  Status link(const std::string& from, const std::string& to) override {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0)
      return from_errno(errno);
    return Status();
  }

  Status probe_link(const std::string& from, const std::string& to) override {
    std::string probe = parent_of(to) + "/.quirel-probe-" + std::to_string(getpid());
    for (int attempt = 0;; ++attempt) {
      if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, probe.c_str(), 0) == 0) break;
      // A probe left by a check that was killed has this process's number
      // only by chance; it is this Env's own name either way.
      if (errno != EEXIST || attempt > 0) return from_errno(errno);
      ::unlink(probe.c_str());
    }
    ::unlink(probe.c_str());
    return Status();
  }

  Status remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return from_errno(errno);
    return Status();
  }

  Status exists(const std::string& path) override {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return from_errno(errno);
    return Status();
  }

  Status list_files(const std::string& path, std::vector<FileEntry>* files) override {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return from_errno(errno);
    files->clear();
    Status status;
    for (;;) {
      errno = 0;
      struct dirent* entry = readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) status = from_errno(errno);
        break;
      }
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      // A name that went away since it was read is not there.
      if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      std::int64_t modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      files->push_back(FileEntry{name, modified, static_cast<std::uint64_t>(st.st_size)});
    }
    closedir(dir);
    return status;
  }

  Status open_untrusted(const std::string& path, FileId* file, FileFacts* facts) override {
    *file = no_file;
    *facts = FileFacts{};
    // A device, FIFO or socket is not even opened (opening a device can
    // act on it); a name swapped for one after this look is caught below,
    // from the handle.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return from_errno(errno);
    if (!S_ISREG(st.st_mode)) {
      facts_from(st, facts);
      return Status();
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ELOOP) return from_errno(errno);
      facts->kind = FileFacts::Kind::link;
      return Status();
    }
    Status status = file_facts(fd, facts);
    if (!status.ok() || facts->kind != FileFacts::Kind::regular) {
      ::close(fd);
      return status;
    }
    // A read lease is refused while any process has the file open for
    // writing. Taken and given back at once; a file system without leases,
    // or a file of another owner (without CAP_LEASE), tells nothing.
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
      fcntl(fd, F_SETLEASE, F_UNLCK);
    else if (errno == EAGAIN)
      facts->held_for_writing = true;
    if (facts->held_for_writing) {
      ::close(fd);
      return Status();
    }
    *file = fd;
    return Status();
  }

  Status file_facts(FileId file, FileFacts* facts) override {
    struct stat st;
    if (fstat(file, &st) != 0) return from_errno(errno);
    facts_from(st, facts);
    return Status();
  }

  Status rewind(FileId file) override {
    if (lseek(file, 0, SEEK_SET) != 0) return from_errno(errno);
    return Status();
  }

  std::int64_t file_clock() override {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }

  std::int64_t file_clock_second() override { return 1000000000; }

  void pause(int milliseconds) override {
    struct timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (!stop_signal && nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }

  Status make_directory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0755) == 0) return Status();
    return folder_standing(path, errno);
  }

  Status make_directory_like(const std::string& path, const std::string& model, bool* made) override {
    *made = false;
    struct stat like;
    if (stat(model.c_str(), &like) != 0) return from_errno(errno);
    if (::mkdir(path.c_str(), 0700) != 0) return folder_standing(path, errno);
    *made = true;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return from_errno(errno);
    // The owner where this run may give it (root), else the group where the
    // run's user is in it, else the folder stays the run's own.
    Status status;
    // A file system that keeps no owners or modes (FAT) takes the folder as
    // it comes.
    if (fchown(fd, like.st_uid, like.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0 &&
        !no_owners_here(errno))
      status = from_errno(errno);
    if (status.ok() && fchmod(fd, like.st_mode & 03777) != 0 && !no_owners_here(errno)) status = from_errno(errno);
    ::close(fd);
    return status;
  }

  Status check_writable(const std::string& path) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return from_errno(errno);
    if (!S_ISDIR(st.st_mode)) return from_errno(ENOTDIR);
    // The effective user's rights, and a read-only mount.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return from_errno(errno);
    return Status();
  }

  // A rename over or a removal needs the folder's write right and a
  // writable mount; the file's own bits do not matter.
  Status check_replaceable(const std::string& path) override {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return from_errno(errno);
    if (faccessat(AT_FDCWD, parent_of(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) return from_errno(errno);
    return Status();
  }

  Status resolve_link(const std::string& path, std::string* resolved) override {
    std::string at = path;
    // As many links as the system follows itself before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
      struct stat st;
      if (lstat(at.c_str(), &st) != 0) {
        if (errno != ENOENT) return from_errno(errno);
        *resolved = at;
        return Status();
      }
      if (!S_ISLNK(st.st_mode)) {
        *resolved = at;
        return Status();
      }
      std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
      ssize_t n = readlink(at.c_str(), target.data(), target.size());
      if (n < 0) return from_errno(errno);
      if (static_cast<std::size_t>(n) >= target.size()) return Status::failed("link changed while being read");
      std::string link(target.data(), static_cast<std::size_t>(n));
      std::size_t slash = at.find_last_of('/');
      at = link.starts_with('/') || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
    }
    return from_errno(ELOOP);
  }

  Status identify(const std::string& path, PathIdentity* identity) override {
    struct stat st;
    identity->file.clear();
    if (stat(path.c_str(), &st) == 0)
      identity->file = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    else if (errno != ENOENT)
      return from_errno(errno);
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = parent_of(path);
    if (stat(folder.c_str(), &st) == 0) {
      // Two names that differ only in case are one in a folder that folds
      // case, whether a file has either name yet or not.
      if (folds_case(folder)) name = upper_case(name);
      identity->name = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + name;
      return Status();
    }
    if (errno != ENOENT && errno != ENOTDIR) return from_errno(errno);
    // A folder that is not there yet: its path as written is all there is.
    identity->name = "?" + path;
    return Status();
  }

  Status copy_attributes(const std::string& from, const std::string& to) override {
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return from_errno(errno);
    int fd = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return from_errno(errno);
    // The owner only where this run may give it (root), else the group
    // where the run's user is in it; a newspaper that the board reads as
    // another user stays readable to it. A file system without owners (FAT,
    // exFAT, many network shares) refuses both: the new file keeps the one
    // the system gives it.
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0 &&
        !no_owners_here(errno)) {
      Status status = from_errno(errno);
      ::close(fd);
      return status;
    }
    // The permission bits only: set-user-ID and the like are never carried
    // onto a file whose bytes come from an article. A file system that keeps
    // no such bits gives the new file the mode it gives every file. Owner
    // and mode are journalled with the names: the sync that makes the
    // stage's name durable (of the marker, or of its folder) takes them
    // along, so they need no sync of their own.
    Status status;
    if (fchmod(fd, st.st_mode & 0777) != 0 && !no_owners_here(errno)) status = from_errno(errno);
    ::close(fd);
    return status;
  }

  Status volume_of(const std::string& path, std::string* volume) override {
    struct stat st;
    if (stat(parent_of(path).c_str(), &st) != 0) return from_errno(errno);
    if (!S_ISDIR(st.st_mode)) return from_errno(ENOTDIR);
    *volume = std::to_string(static_cast<unsigned long long>(st.st_dev));
    return Status();
  }

  Status sync_parent(const std::string& path) override {
    std::string dir = parent_of(path);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return from_errno(errno);
    Status status;
    if (fsync(fd) != 0 && !nothing_to_sync(errno)) status = from_errno(errno);
    ::close(fd);
    return status;
  }

  // The lock file may be removed by the holder as it finishes; a waiter that
  // then wins the lock on the removed file tries again on a fresh one.
  Status lock(const std::string& path, bool wait, FileId* lock) override {
    for (;;) {
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) return from_errno(errno);
      // A stop signal cuts the wait short (the handler is set without
      // SA_RESTART).
      int result;
      do {
        result = stop_signal ? -1 : flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
      } while (result != 0 && errno == EINTR && !stop_signal);
      if (result != 0) {
        Status status = stop_signal ? interrupted() : from_errno(errno);
        ::close(fd);
        return status;
      }
      struct stat held, named;
      if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        *lock = fd;
        return Status();
      }
      ::close(fd);
    }
  }

  void watch_for_stop() override {
    cursor_on_terminal = console_is_terminal();
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  }

  StopRequest stop_requested() override {
    if (stop_signal == 0) return StopRequest::none;
    return stop_signal == SIGINT ? StopRequest::interrupt : StopRequest::terminate;
  }

  // The carry-over asks at every box top; the local time of a second is
  // worked out once.
  LocalTime now() override {
    time_t t = time(nullptr);
    if (t != now_second_) {
      struct tm tm;
      localtime_r(&t, &tm);
      now_ = LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
      now_second_ = t;
    }
    return now_;
  }

  int utc_offset(const LocalTime& local) override {
    struct tm tm = {};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    struct tm back;
    if (t == static_cast<time_t>(-1) || !localtime_r(&t, &back)) return 0;
    return static_cast<int>(back.tm_gmtoff / 60);
  }

  bool windows_conventions() override { return false; }

  // A path is bytes here, whatever their encoding.
  std::string path_from_code_page(std::string_view bytes) override { return std::string(bytes); }

  // A terminal whose cursor cannot be placed (TERM=dumb, an editor's shell
  // buffer) gets the plain lines a log gets.
  bool console_is_terminal() override {
    if (terminal_ < 0) terminal_ = isatty(STDOUT_FILENO) == 1 && term_places_cursor();
    return terminal_ == 1;
  }

  void console_clear() override { console_write("\x1b[2J\x1b[H"); }

  void console_move_to(int row, int column) override {
    console_write("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  }

  void console_show_cursor(bool visible) override {
    console_write(visible ? "\x1b[?25h" : "\x1b[?25l");
  }

  void console_write(std::string_view text) override {
    if (stdout_closed_ || !stdout_status_.ok()) return;
    stdout_status_ = write_all(STDOUT_FILENO, text);
  }

  Status console_output_status() override { return stdout_status_; }

  Status console_close_output() override {
    if (stdout_closed_) return stdout_status_;
    stdout_closed_ = true;
    // Nothing more is written to descriptor 1, so that a file opened later
    // under its number never receives console text.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && stdout_status_.ok()) stdout_status_ = from_errno(errno);
    return stdout_status_;
  }

  // Standard error is the last place a failure can be told.
  void console_write_error(std::string_view text) override { ignore_failure(write_all(STDERR_FILENO, text)); }

 private:
  time_t now_second_ = -1;  // the second now_ was worked out for
  int terminal_ = -1;         // console_is_terminal(), once worked out
  Status stdout_status_;      // the first failed write of standard output
  bool stdout_closed_ = false;
  LocalTime now_{};
  // Gives back the room reserve() set aside for `file` beyond what it holds:
  // cutting a file to its own size frees the blocks past its end.
  void give_back(FileId file) {
    if (reserved_.erase(file) == 0) return;
    // Should the cut fail, the room stays set aside until the file goes;
    // its bytes are whole either way.
    struct stat st;
    if (fstat(file, &st) == 0 && ftruncate(file, st.st_size) != 0) return;
  }

  static constexpr std::uint64_t reserve_from = 8 * 1024 * 1024;
  std::set<int> reserved_;  // the files reserve() set room aside for
  WritebackThread writeback_;
};

}  // namespace

Env* default_env() {
  static PosixEnv env;
  return &env;
}

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace quirel

// An Env that keeps its files in memory, with a clock that stands still and a
// console that records what it was asked to do.
//
// Files and their names are kept apart, as on a disk: a file holds bytes, a
// name in a directory refers to a file, and one file may have several names
// (link). create() makes a new file and refuses a name already there;
// rename() moves a name; remove() takes one away. An open file keeps its bytes even when its
// name is removed or renamed over.
//
// The files also remember what is durable, so that a power cut can be
// played (MemoryFiles::power_cut). The rules follow what ext4 mounted
// data=ordered and NTFS guarantee, and take the weakest reading of each:
// - A file's bytes are durable as of its last sync. At a power cut a file
//   comes back with the bytes it had at its last sync (none when it was
//   never synced), whatever was written or emptied since. A real disk may
//   keep some or all of the later bytes, never foreign ones; a run may rely
//   on neither.
// - A name is durable as of the last sync of its directory (sync_parent of
//   any path in it). At a power cut each directory comes back with the names
//   it had at its last sync, each naming the file it named then: a name
//   created, linked, removed or moved since is undone. Syncing a file does
//   not make its name durable. ext4 commits every change of names in one
//   journal for the whole volume, and NTFS keeps them in order in its log
//   (the Windows Env relies on that instead of syncing directories), so both
//   keep at least what this model keeps.
// - A rename is one step, also between two directories: a journal holds it
//   as one change, so syncing either directory makes both of its ends
//   durable together, and a power cut never loses the file to it.
// - Directories themselves (`directories`) are always there.
// Links can be turned off (`links = false`), as on FAT or across volumes:
// link() then fails and the program must copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace quirel::testing {

// The files of a MemoryEnv by name. Indexed like a map from path to bytes:
// files["x"] = "..." makes a new file (or fills the one named x), and
// iteration gives (path, bytes) for every name, so two names of one file
// give the same bytes.
class MemoryFiles {
  struct File {
    std::string data;
    std::string synced;  // the bytes as of the last sync
    int open = 0;        // open handles, which keep a nameless file alive
  };

 public:
  template <bool Const>
  class Iterator {
    using Names = std::map<std::string, int>;
    using NameIt = std::conditional_t<Const, Names::const_iterator, Names::iterator>;
    using Table = std::conditional_t<Const, const MemoryFiles, MemoryFiles>;
    using Bytes = std::conditional_t<Const, const std::string, std::string>;

   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::pair<const std::string&, Bytes&>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;
    struct Arrow {
      value_type pair;
      const value_type* operator->() const { return &pair; }
    };

    Iterator() = default;
    Iterator(Table* table, NameIt it) : table_(table), it_(it) {}
    value_type operator*() const { return {it_->first, table_->file(it_->second).data}; }
    Arrow operator->() const { return Arrow{**this}; }
    Iterator& operator++() {
      ++it_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++it_;
      return was;
    }
    bool operator==(const Iterator& other) const { return it_ == other.it_; }

   private:
    Table* table_ = nullptr;
    NameIt it_;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  // The bytes of the file named `path`, which is made (empty) if absent.
  std::string& operator[](const std::string& path);
  std::size_t count(const std::string& path) const { return names_.count(path); }
  iterator find(const std::string& path) { return {this, names_.find(path)}; }
  const_iterator find(const std::string& path) const { return {this, names_.find(path)}; }
  iterator begin() { return {this, names_.begin()}; }
  iterator end() { return {this, names_.end()}; }
  const_iterator begin() const { return {this, names_.begin()}; }
  const_iterator end() const { return {this, names_.end()}; }
  std::size_t size() const { return names_.size(); }
  // Takes the name away (the file goes when nothing else holds it).
  std::size_t erase(const std::string& path);
  // Equal when the same names hold the same bytes.
  bool operator==(const MemoryFiles& other) const;

  // The file a name refers to, 0 when none; two names of one file give the
  // same number.
  int file_of(const std::string& path) const;
  // How many names refer to `file`.
  std::size_t names_of(int file) const;
  // A new empty file, with no name yet.
  int make_file();
  std::string& data(int file) { return files_.at(file).data; }
  // Points `path` at `file`, replacing whatever it named.
  void name(const std::string& path, int file);
  // Moves the name `from` to `to` in one step.
  void move(const std::string& from, const std::string& to);
  // Handles: an open file stays while it is held, even without a name.
  void hold(int file) { ++files_.at(file).open; }
  void release(int file);

  // Makes the file's bytes durable as they stand.
  void sync_file(int file);
  // Makes the names in `directory` ("" for the working directory) durable.
  void sync_directory(const std::string& directory);
  // Makes everything durable as it stands now.
  void make_durable();
  // What a power cut leaves: the durable names, each with the durable bytes
  // of its file. No file may be held open.
  void power_cut();

 private:
  const File& file(int id) const { return files_.at(id); }
  void drop_if_unused(int file);
  void sync_names_in(const std::string& directory);

  std::map<std::string, int> names_;          // path -> file, as now
  std::map<std::string, int> durable_names_;  // path -> file, after a power cut
  std::map<int, File> files_;
  // Renames between two directories not yet made durable, as (from, to).
  std::vector<std::pair<std::string, std::string>> open_moves_;
  int next_ = 1;
};

// The directory part of a MemoryEnv path, "" for a bare name.
std::string parent_of(const std::string& path);

class MemoryEnv : public Env {
 public:
  // The files by path, as bytes; a path in `directories` is a directory.
  MemoryFiles files;
  std::set<std::string> directories;
  // Modification times by path, for list_files; a file without one counts
  // as modified at time 0.
  std::map<std::string, std::int64_t> modified;
  // Folders where nothing can be made, moved or removed.
  std::set<std::string> read_only;
  // Files held open by another program that denies their deletion (as on
  // Windows): they cannot be renamed over, moved or removed.
  std::set<std::string> held;
  // Files that can be opened but whose reads fail.
  std::set<std::string> unreadable;
  // Whether link() gives a second name (a file system with hard links) or
  // fails (FAT, another volume).
  bool links = true;
  // Files that are pipes: what one open reads is gone for the next.
  std::set<std::string> pipes;
  // Files another program holds open for writing (open_untrusted tells).
  std::set<std::string> being_written;
  // Names that are symbolic links: a name here alone is a link that leads
  // nowhere; one that is also in `files` reads as that file. Like any name
  // they stop create() and make_directory(), and exists(), list_files(),
  // remove() and rename() take them as they stand; open_untrusted() tells
  // them. They lead to no other path: resolve_link() follows none.
  std::set<std::string> symlinks;
  // The file clock (nanoseconds, as `modified`): far past every file's
  // time unless set; each pause() moves it on.
  std::int64_t file_now = 1000000000000000;
  // What pause() waited in all, in milliseconds.
  long paused_ms = 0;
  // Folders ("" for the working directory) that lie on a volume of their
  // own, by the volume's name; all others are on "memory". A rename between
  // two volumes fails.
  std::map<std::string, std::string> volumes;
  LocalTime clock{1991, 6, 1, 15, 45};
  int utc_offset_minutes = 0;  // minutes east of UTC, at every time
  bool terminal = false;
  // Whether the Env follows Windows conventions (quoted paths, /?). Its
  // code page for paths is then Latin-1, taken to UTF-8 by
  // path_from_code_page, as a Windows ANSI code page would be.
  bool windows = false;
  // A request to stop, as the system would make it; it takes effect once
  // watch_for_stop() has been called, and then every read fails.
  StopRequest stop = StopRequest::none;
  bool watching_stop = false;
  // Standard output and error. Screen control is recorded as <clear>,
  // <move R,C>, <cursor on> and <cursor off>.
  std::string out;
  std::string err;
  // Every file operation, as "op path".
  std::vector<std::string> log;

  Status open_read(const std::string& path, FileId* file) override;
  bool is_pipe(FileId file) override { return pipes.count(open_.at(file).path) > 0; }
  Status create(const std::string& path, FileId* file) override;
  // Every write of a file goes to its end here.
  Status open_append(const std::string& path, FileId* file) override;
  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override;
  Status write(FileId file, std::string_view bytes) override;
  Status sync(FileId file) override;
  Status close(FileId file) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status link(const std::string& from, const std::string& to) override;
  // As link() would, leaving nothing; logged as "probe_link FROM TO".
  Status probe_link(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  Status exists(const std::string& path) override;
  Status list_files(const std::string& path, std::vector<FileEntry>* files) override;
  Status make_directory(const std::string& path) override;
  Status make_directory_like(const std::string& path, const std::string&, bool* made) override;
  Status open_untrusted(const std::string& path, FileId* file, FileFacts* facts) override;
  Status file_facts(FileId file, FileFacts* facts) override;
  Status rewind(FileId file) override {
    open_.at(file).position = 0;
    return Status();
  }
  std::int64_t file_clock() override { return file_now; }
  std::int64_t file_clock_second() override { return 1000000000; }
  void pause(int milliseconds) override {
    paused_ms += milliseconds;
    file_now += std::int64_t{milliseconds} * 1000000;
  }
  Status check_writable(const std::string& path) override;
  // Fails for a held file or in a read-only folder.
  Status check_replaceable(const std::string& path) override;
  // There are no symbolic links here: every path leads to itself.
  Status resolve_link(const std::string& path, std::string* resolved) override;
  // The name is the path with "." and "dir/.." parts taken out; the file is
  // the one that name refers to.
  Status identify(const std::string& path, PathIdentity* identity) override;
  Status copy_attributes(const std::string& from, const std::string& to) override;
  Status sync_parent(const std::string& path) override;
  // "memory", or the volume `volumes` gives the folder.
  Status volume_of(const std::string& path, std::string* volume) override;
  Status lock(const std::string& path, bool wait, FileId* lock) override;
  void watch_for_stop() override { watching_stop = true; }
  StopRequest stop_requested() override { return watching_stop ? stop : StopRequest::none; }
  LocalTime now() override { return clock; }
  int utc_offset(const LocalTime&) override { return utc_offset_minutes; }
  bool windows_conventions() override { return windows; }
  std::string path_from_code_page(std::string_view bytes) override;
  bool console_is_terminal() override { return terminal; }
  void console_clear() override { out += "<clear>"; }
  void console_move_to(int row, int column) override;
  void console_show_cursor(bool visible) override { out += visible ? "<cursor on>" : "<cursor off>"; }
  void console_write(std::string_view text) override { out.append(text); }
  void console_write_error(std::string_view text) override { err.append(text); }

  // The number of files open now.
  std::size_t open_count() const { return open_.size(); }
  // Closes every file still open, as the system does when a process ends.
  void close_all();

 private:
  // What a handle may do, as the system's open modes give it.
  enum class Access { read, write, both };
  struct Open {
    std::string path;  // the name it was opened by
    int file = 0;
    std::size_t position = 0;
    bool lock = false;
    Access access = Access::both;
  };
  // not_found when the directory that would hold `path` is not there.
  Status check_parent(const std::string& path) const;
  // failed when the folder of `path` is read-only.
  Status check_changeable(const std::string& path) const;
  // Whether anything (a file, a directory, a link) stands at `path`.
  bool stands(const std::string& path) const {
    return files.count(path) || directories.count(path) || symlinks.count(path);
  }
  FileId hand_out(const std::string& path, int file, bool lock, Access access);

  std::map<FileId, Open> open_;
  std::set<std::string> held_locks_;
  FileId next_ = 3;
};

}  // namespace quirel::testing

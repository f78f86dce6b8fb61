/*
 * Keeps a whole file system in memory in two layers. MemoryFiles maps names to numbered files, so
 * several names can share one file and a file can outlive its names; beside the current names and
 * bytes it holds the durable ones, which the sync calls bring up to date and power_cut() goes back
 * to. MemoryEnv answers the Env calls on top of it: it logs most of them, refuses what the sets of
 * directories, links, held and read-only paths forbid, and only then changes the files. An open
 * file is reached by its file number, so it goes on working after its name is moved or removed.
 */
#include "platform/memory_env.h"

#include <algorithm>
#include <utility>

namespace quirel::testing {

// A path without a slash gives "", which stands for the working directory throughout; "a/b/c"
// gives "a/b".
std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Makes the file when the name is new, without asking whether its folder exists. The new name is
// not durable until its directory is synced or make_durable() is called.
std::string& MemoryFiles::operator[](const std::string& path) {
  auto it = names_.find(path);
  if (it != names_.end()) return files_.at(it->second).data;
  int file = make_file();
  names_[path] = file;
  return files_.at(file).data;
}

// Takes away the name only; the bytes stay while the file is open, has another name, or is still
// named in the durable layer.
std::size_t MemoryFiles::erase(const std::string& path) {
  auto it = names_.find(path);
  if (it == names_.end()) return 0;
  int file = it->second;
  names_.erase(it);
  drop_if_unused(file);
  return 1;
}

// Compares names and bytes alone. File numbers, open counts and durable state play no part, so two
// names of one file equal two separate files with the same bytes.
bool MemoryFiles::operator==(const MemoryFiles& other) const {
  return std::equal(begin(), end(), other.begin(), other.end(), [](const auto& a, const auto& b) {
    return a.first == b.first && a.second == b.second;
  });
}

// 0 means that no file has the name; name() and sync_directory() count on no file having that
// number.
int MemoryFiles::file_of(const std::string& path) const {
  auto it = names_.find(path);
  return it == names_.end() ? 0 : it->second;
}

std::size_t MemoryFiles::names_of(int file) const {
  std::size_t n = 0;
  for (const auto& [name, id] : names_)
    if (id == file) ++n;
  return n;
}

// The new file has no name and is not open, so the caller must name it at once; drop_if_unused()
// would delete it as it stands.
int MemoryFiles::make_file() {
  files_[next_] = File{};
  return next_++;
}

// Points the name at the file and lets go of the file it named before. Naming the same file again
// must not drop it, hence the comparison.
void MemoryFiles::name(const std::string& path, int file) {
  int before = file_of(path);
  names_[path] = file;
  if (before != 0 && before != file) drop_if_unused(before);
}

// The old name goes first without a drop, as the file gets its new name on the next step. A move
// between directories is also remembered in open_moves_, because syncing either directory must
// settle both ends.
void MemoryFiles::move(const std::string& from, const std::string& to) {
  int file = file_of(from);
  names_.erase(from);
  name(to, file);
  if (parent_of(from) != parent_of(to)) open_moves_.emplace_back(from, to);
}

// Undoes one hold() from hand_out(). The last release of a file that was removed while open is
// what frees its bytes.
void MemoryFiles::release(int file) {
  --files_.at(file).open;
  drop_if_unused(file);
}

void MemoryFiles::sync_file(int file) {
  File& f = files_.at(file);
  f.synced = f.data;
}

// Makes the durable names in one directory match the current ones: names that are gone are erased,
// the others are added or pointed at their present file. No bytes become durable here. Files that
// lost a durable name are collected and dropped only at the end, since drop_if_unused() keeps a
// file for as long as a durable name still refers to it.
void MemoryFiles::sync_names_in(const std::string& directory) {
  std::vector<int> unnamed;
  for (auto it = durable_names_.begin(); it != durable_names_.end();) {
    if (parent_of(it->first) == directory && !names_.count(it->first)) {
      unnamed.push_back(it->second);
      it = durable_names_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [path, file] : names_) {
    if (parent_of(path) != directory) continue;
    auto durable = durable_names_.find(path);
    if (durable != durable_names_.end() && durable->second != file) unnamed.push_back(durable->second);
    durable_names_[path] = file;
  }
  for (int file : unnamed) drop_if_unused(file);
}

// After d1/A is renamed to d2/B, syncing d2 alone makes d2/B durable and also takes d1/A out of
// the durable names. Without the second part a power cut would bring the file back under both
// names. Other changes in d1 still wait for a sync of d1.
void MemoryFiles::sync_directory(const std::string& directory) {
  sync_names_in(directory);
  // A rename between two directories is durable at both ends at once.
  std::erase_if(open_moves_, [&](const std::pair<std::string, std::string>& move) {
    const auto& [from, to] = move;
    if (parent_of(from) != directory && parent_of(to) != directory) return false;
    for (const std::string& end : {from, to}) {
      auto now = names_.find(end);
      // The old durable file is noted before the entry changes, so that it can be dropped
      // afterwards if nothing else refers to it. Each end takes whatever it names now, which may
      // be a newer file put there since the move.
      int was = durable_names_.count(end) ? durable_names_[end] : 0;
      if (now == names_.end())
        durable_names_.erase(end);
      else
        durable_names_[end] = now->second;
      if (was != 0) drop_if_unused(was);
    }
    return true;
  });
}

void MemoryFiles::make_durable() {
  durable_names_ = names_;
  for (auto& [id, file] : files_) file.synced = file.data;
  open_moves_.clear();
}

// Goes back to the durable names, and each file to its bytes at its last sync. A file with "ab"
// synced and "cd" appended comes back as "ab"; one whose bytes were synced but whose name never
// became durable is gone. Open counts are cleared, since no open file survives the cut.
void MemoryFiles::power_cut() {
  names_ = durable_names_;
  open_moves_.clear();
  for (auto it = files_.begin(); it != files_.end();) {
    it->second.data = it->second.synced;
    it->second.open = 0;
    bool named = std::any_of(names_.begin(), names_.end(), [&](const auto& n) { return n.second == it->first; });
    it = named ? std::next(it) : files_.erase(it);
  }
}

// A file is deleted only when it is not open and neither a current nor a durable name refers to
// it. The durable check keeps a removed or replaced file for power_cut() to restore. A number that
// is already gone is ignored, as sync_names_in() can list one file twice.
void MemoryFiles::drop_if_unused(int file) {
  auto it = files_.find(file);
  if (it == files_.end() || it->second.open > 0) return;
  auto refers = [&](const auto& n) { return n.second == file; };
  if (std::any_of(names_.begin(), names_.end(), refers) ||
      std::any_of(durable_names_.begin(), durable_names_.end(), refers))
    return;
  files_.erase(it);
}

// The working directory, "", counts as existing without being in `directories`.
Status MemoryEnv::check_parent(const std::string& path) const {
  std::string folder = parent_of(path);
  if (!folder.empty() && !directories.count(folder)) return Status::not_found("No such directory");
  return Status();
}

// Adding, replacing or removing a name changes its folder, so the folder is what must not be
// read-only.
Status MemoryEnv::check_changeable(const std::string& path) const {
  if (read_only.count(parent_of(path))) return Status::failed("Permission denied");
  return Status();
}

// Holding the file keeps its bytes until close() even if every name goes. Reading starts at
// position 0; the path is kept for the log, the locks and the lookups made by path.
FileId MemoryEnv::hand_out(const std::string& path, int file, bool lock, Access access) {
  FileId id = next_++;
  files.hold(file);
  open_[id] = Open{path, file, 0, lock, access};
  return id;
}

Status MemoryEnv::open_read(const std::string& path, FileId* file) {
  log.push_back("open " + path);
  if (directories.count(path)) return Status::failed("Is a directory");
  if (!files.count(path)) return Status::not_found("No such file");
  *file = hand_out(path, files.file_of(path), false, Access::read);
  return Status();
}

// Succeeds without opening anything when the path is a link, a directory, a pipe or a file being
// written: `file` stays no_file and the facts tell why. A caller must look at them before it
// reads. Links are asked about first, so a link is reported as such even when bytes stand under
// its path.
Status MemoryEnv::open_untrusted(const std::string& path, FileId* file, FileFacts* facts) {
  log.push_back("open " + path);
  *file = no_file;
  *facts = FileFacts{};
  if (symlinks.count(path)) {
    facts->kind = FileFacts::Kind::link;
    return Status();
  }
  if (directories.count(path) || pipes.count(path)) {
    facts->kind = FileFacts::Kind::other;
    return Status();
  }
  if (!files.count(path)) return Status::not_found("No such file");
  if (being_written.count(path)) {
    facts->held_for_writing = true;
    return Status();
  }
  *file = hand_out(path, files.file_of(path), false, Access::read);
  return file_facts(*file, facts);
}

// The modification time is looked up by the path the file was opened under, and is 0 when none is
// set. The "file N" text is the same that identify() gives, so the two can be compared.
Status MemoryEnv::file_facts(FileId file, FileFacts* facts) {
  const Open& f = open_.at(file);
  facts->kind = FileFacts::Kind::regular;
  facts->names = files.names_of(f.file);
  facts->size = files.data(f.file).size();
  auto time = modified.find(f.path);
  facts->modified = time == modified.end() ? 0 : time->second;
  facts->file = "file " + std::to_string(f.file);
  return Status();
}

// Refuses a path that already stands, so it never empties an existing file.
Status MemoryEnv::create(const std::string& path, FileId* file) {
  log.push_back("create " + path);
  if (stands(path)) return Status::failed("File exists");
  if (Status parent = check_parent(path); !parent.ok()) return parent;
  if (Status changeable = check_changeable(path); !changeable.ok()) return changeable;
  files.name(path, files.make_file());
  *file = hand_out(path, files.file_of(path), false, Access::write);
  return Status();
}

// Only a missing file needs a folder that exists and can be changed; an existing one is opened
// without that check.
Status MemoryEnv::open_append(const std::string& path, FileId* file) {
  log.push_back("append " + path);
  if (directories.count(path)) return Status::failed("Is a directory");
  if (!files.count(path)) {
    if (Status parent = check_parent(path); !parent.ok()) return parent;
    if (Status changeable = check_changeable(path); !changeable.ok()) return changeable;
    files.name(path, files.make_file());
  }
  *file = hand_out(path, files.file_of(path), false, Access::write);
  return Status();
}

// A pending stop request makes every read fail, before the other checks. Files opened for writing
// only cannot be read, while a lock file, opened for both, can.
Status MemoryEnv::read(FileId file, char* buffer, std::size_t size, std::size_t* got) {
  Open& f = open_.at(file);
  if (stop_requested() != StopRequest::none) {
    *got = 0;
    return Status::failed("interrupted by a request to stop");
  }
  if (f.access == Access::write) {
    *got = 0;
    return Status::failed("Bad file descriptor");
  }
  if (unreadable.count(f.path)) return Status::failed("Input/output error");
  std::string& data = files.data(f.file);
  // The position is capped at the size because the data may have shrunk since the last read, and
  // the unsigned subtraction would wrap. With 10 bytes, position 8 and size 4, n is 2; at the end
  // it is 0, which is success with nothing read.
  std::size_t n = std::min(size, data.size() - std::min(f.position, data.size()));
  std::copy_n(data.data() + f.position, n, buffer);
  // What is read from a pipe is used up: it is cut from the front and the position stays where it
  // is.
  if (pipes.count(f.path))
    data.erase(0, n);
  else
    f.position += n;
  *got = n;
  return Status();
}

// Bytes go to the end whatever the read position, and are lost in a power cut until sync() is
// called.
Status MemoryEnv::write(FileId file, std::string_view bytes) {
  const Open& f = open_.at(file);
  if (f.access == Access::read) return Status::failed("Bad file descriptor");
  files.data(f.file).append(bytes);
  return Status();
}

// Makes the bytes durable but not the name, which needs sync_parent().
Status MemoryEnv::sync(FileId file) {
  const Open& f = open_.at(file);
  log.push_back("sync " + f.path);
  files.sync_file(f.file);
  return Status();
}

// The file number is copied before the entry is erased, because release() needs it afterwards and
// may delete the file. Closing a lock file is what frees the lock.
Status MemoryEnv::close(FileId file) {
  auto it = open_.find(file);
  if (it == open_.end()) return Status::failed("Not an open file");
  if (it->second.lock) held_locks_.erase(it->second.path);
  int held = it->second.file;
  open_.erase(it);
  files.release(held);
  return Status();
}

void MemoryEnv::close_all() {
  while (!open_.empty()) ignore_failure(close(open_.begin()->first));  // only tearing down
}

// All refusals come before the first change, so a failed rename leaves everything as it was.
Status MemoryEnv::rename(const std::string& from, const std::string& to) {
  log.push_back("rename " + from + " " + to);
  if (!files.count(from) && !symlinks.count(from)) return Status::not_found("No such file");
  if (directories.count(to)) return Status::failed("Is a directory");
  if (Status parent = check_parent(to); !parent.ok()) return parent;
  if (Status changeable = check_changeable(from); !changeable.ok()) return changeable;
  if (Status changeable = check_changeable(to); !changeable.ok()) return changeable;
  if (held.count(from) || held.count(to)) return Status::failed("The file is held open by another program");
  std::string from_volume, to_volume;
  // Either folder missing was refused above.
  ignore_failure(volume_of(from, &from_volume));
  ignore_failure(volume_of(to, &to_volume));
  if (from_volume != to_volume) return Status::failed("Invalid cross-device link");
  // A link moves as a name: the link itself, not what it leads to.
  bool link = symlinks.erase(from) > 0;
  symlinks.erase(to);
  if (link) symlinks.insert(to);
  // A link with no file under its path has been moved already; what is left is to take away the
  // file it replaces, if there is one.
  if (!files.count(from)) {
    files.erase(to);
    return Status();
  }
  // Two names of one file: rename succeeds and leaves both, as POSIX has it.
  if (files.file_of(from) == files.file_of(to)) return Status();
  files.move(from, to);
  if (auto time = modified.find(from); time != modified.end()) {
    std::int64_t when = time->second;
    modified.erase(time);
    modified[to] = when;
  }
  return Status();
}

// Gives the same file a second name, so both show the same bytes. Unlike rename() it refuses a
// `to` that stands.
Status MemoryEnv::link(const std::string& from, const std::string& to) {
  log.push_back("link " + from + " " + to);
  if (!links) return Status::failed("Links not supported");
  if (!files.count(from)) return Status::not_found("No such file");
  if (Status parent = check_parent(to); !parent.ok()) return parent;
  if (stands(to)) return Status::failed("File exists");
  if (Status changeable = check_changeable(to); !changeable.ok()) return changeable;
  std::string from_volume, to_volume;
  // Either folder missing was refused above.
  ignore_failure(volume_of(from, &from_volume));
  ignore_failure(volume_of(to, &to_volume));
  if (from_volume != to_volume) return Status::failed("Invalid cross-device link");
  files.name(to, files.file_of(from));
  return Status();
}

// Asks whether a link between the two folders could be made, and changes nothing. A `to` that
// already stands or lies in a read-only folder is not refused here.
Status MemoryEnv::probe_link(const std::string& from, const std::string& to) {
  log.push_back("probe_link " + from + " " + to);
  if (!files.count(from)) return Status::not_found("No such file");
  if (Status parent = check_parent(to); !parent.ok()) return parent;
  if (!links) return Status::failed("Links not supported");
  std::string from_volume, to_volume;
  // Either folder missing was refused above.
  ignore_failure(volume_of(from, &from_volume));
  ignore_failure(volume_of(to, &to_volume));
  if (from_volume != to_volume) return Status::failed("Invalid cross-device link");
  return Status();
}

Status MemoryEnv::remove(const std::string& path) {
  log.push_back("remove " + path);
  if (directories.count(path)) return Status::failed("Is a directory");
  if (!files.count(path) && !symlinks.count(path)) return Status::not_found("No such file");
  if (Status changeable = check_changeable(path); !changeable.ok()) return changeable;
  // A file held by another program cannot be removed, but a bare link at a held path can.
  if (held.count(path) && files.count(path)) return Status::failed("The file is held open by another program");
  symlinks.erase(path);
  files.erase(path);
  return Status();
}

Status MemoryEnv::exists(const std::string& path) {
  return stands(path) ? Status() : Status::not_found("No such file");
}

Status MemoryEnv::list_files(const std::string& path, std::vector<FileEntry>* found) {
  log.push_back("list " + path);
  if (files.count(path) || symlinks.count(path)) return Status::failed("Not a directory");
  if (!directories.count(path)) return Status::not_found("No such directory");
  found->clear();
  for (const auto& [name, bytes] : std::as_const(files)) {
    if (parent_of(name) != path) continue;
    auto time = modified.find(name);
    found->push_back(FileEntry{name.substr(path.size() + 1), time == modified.end() ? 0 : time->second, bytes.size()});
  }
  // A link that also has bytes was listed with the files above, so only the others are added, with
  // time 0 and size 0.
  for (const std::string& link : symlinks)
    if (parent_of(link) == path && !files.count(link)) found->push_back(FileEntry{link.substr(path.size() + 1), 0, 0});
  // The working directory is its own parent by parent_of(), so it has to be kept from listing
  // itself.
  for (const std::string& folder : directories)
    if (parent_of(folder) == path && folder != path) found->push_back(FileEntry{folder.substr(path.size() + 1), 0, 0});
  return Status();
}

// Making a directory that is already there succeeds and changes nothing.
Status MemoryEnv::make_directory(const std::string& path) {
  log.push_back("mkdir " + path);
  if (files.count(path) || symlinks.count(path)) return Status::failed("Not a directory");
  if (Status parent = check_parent(path); !parent.ok()) return parent;
  directories.insert(path);
  return Status();
}

Status MemoryEnv::make_directory_like(const std::string& path, const std::string&, bool* made) {
  // Has to be asked before make_directory(), which succeeds for an old directory as well as a new
  // one.
  const bool there = directories.count(path) > 0;
  Status status = make_directory(path);
  *made = status.ok() && !there;
  return status;
}

Status MemoryEnv::check_writable(const std::string& path) {
  log.push_back("check " + path);
  // "." is the working directory, "".
  const std::string folder = path == "." ? std::string() : path;
  if (files.count(folder) || symlinks.count(folder)) return Status::failed("Not a directory");
  if (!folder.empty() && !directories.count(folder)) return Status::not_found("No such directory");
  if (read_only.count(folder)) return Status::failed("Permission denied");
  return Status();
}

Status MemoryEnv::check_replaceable(const std::string& path) {
  log.push_back("check " + path);
  if (!stands(path)) return Status::not_found("No such file");
  if (held.count(path)) return Status::failed("The file is held open by another program");
  if (read_only.count(parent_of(path))) return Status::failed("Permission denied");
  return Status();
}

// Volumes are set per folder and not inherited: a volume given to "a" says nothing about "a/b".
// Folders without one share "memory", so renames and links between them are allowed.
Status MemoryEnv::volume_of(const std::string& path, std::string* volume) {
  std::string folder = parent_of(path);
  if (!folder.empty() && !directories.count(folder)) return Status::not_found("No such directory");
  auto it = volumes.find(folder);
  *volume = it == volumes.end() ? "memory" : it->second;
  return Status();
}

Status MemoryEnv::resolve_link(const std::string& path, std::string* resolved) {
  *resolved = path;
  return Status();
}

// Normalizes the path by its text alone: "a/./b/../c" gives "a/c". A ".." with nothing before it
// to cancel is kept, so "../x" stays "../x". `file` is empty when no file has that name.
Status MemoryEnv::identify(const std::string& path, PathIdentity* identity) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == ".." && !parts.empty() && parts.back() != "..")
      parts.pop_back();
    else if (!part.empty() && part != ".")
      parts.push_back(part);
    start = slash + 1;
  }
  identity->name.clear();
  for (const std::string& part : parts) identity->name += (identity->name.empty() ? "" : "/") + part;
  // The file is found by any spelling of its path.
  const std::string& name = identity->name;
  identity->file = files.count(name) ? "file " + std::to_string(files.file_of(name)) : std::string();
  return Status();
}

// Only checks that both files are there; no attributes are kept to copy.
Status MemoryEnv::copy_attributes(const std::string& from, const std::string& to) {
  log.push_back("copy_attributes " + from + " " + to);
  if (!files.count(from)) return Status::not_found("No such file or directory");
  if (!files.count(to)) return Status::not_found("No such file or directory");
  return Status();
}

Status MemoryEnv::sync_parent(const std::string& path) {
  log.push_back("sync_parent " + path);
  if (Status parent = check_parent(path); !parent.ok()) return parent;
  files.sync_directory(parent_of(path));
  return Status();
}

// Does not wait, whatever the caller asks: a lock already held gives busy at once. The file is
// made when missing, and only then must its folder be changeable. It stays after the lock is
// closed.
Status MemoryEnv::lock(const std::string& path, bool, FileId* lock) {
  if (directories.count(path)) return Status::failed("Is a directory");
  if (Status parent = check_parent(path); !parent.ok()) return parent;
  if (!files.count(path))
    if (Status changeable = check_changeable(path); !changeable.ok()) return changeable;
  if (held_locks_.count(path)) return Status::busy("Held");
  held_locks_.insert(path);
  files[path];
  *lock = hand_out(path, files.file_of(path), true, Access::both);
  return Status();
}

// Cursor moves go into the output as text, such as "<move 3,5>" for row 3, column 5, in order with
// what else is in `out`.
void MemoryEnv::console_move_to(int row, int column) {
  out += "<move " + std::to_string(row) + "," + std::to_string(column) + ">";
}

// With Windows conventions each byte is taken as the code point of the same value and written as
// UTF-8; otherwise the bytes pass unchanged.
std::string MemoryEnv::path_from_code_page(std::string_view bytes) {
  if (!windows) return std::string(bytes);
  std::string utf8;
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      utf8.push_back(c);
    } else {
      // A value from 0x80 to 0xFF takes two bytes, the top two bits in the first and the low six
      // in the second: 0xE9 becomes 0xC3 0xA9.
      utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace quirel::testing

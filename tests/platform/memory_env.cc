#include "platform/memory_env.h"

#include <algorithm>

namespace quirel::testing {

Status MemoryEnv::open_read(const std::string& path, FileId* file) {
  log.push_back("open " + path);
  if (directories.count(path)) return Status::failed(path + ": is a directory");
  if (!files.count(path)) return Status::not_found(path + ": no such file");
  *file = next_++;
  open_[*file] = Open{path};
  return Status();
}

Status MemoryEnv::create(const std::string& path, FileId* file) {
  log.push_back("create " + path);
  if (directories.count(path)) return Status::failed(path + ": is a directory");
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && !directories.count(path.substr(0, slash)))
    return Status::not_found(path + ": no such directory");
  files[path].clear();
  *file = next_++;
  open_[*file] = Open{path};
  return Status();
}

Status MemoryEnv::read(FileId file, char* buffer, std::size_t size, std::size_t* got) {
  Open& f = open_.at(file);
  if (unreadable.count(f.path)) return Status::failed(f.path + ": input/output error");
  const std::string& data = files[f.path];
  std::size_t n = std::min(size, data.size() - std::min(f.position, data.size()));
  std::copy_n(data.data() + f.position, n, buffer);
  f.position += n;
  *got = n;
  return Status();
}

Status MemoryEnv::write(FileId file, std::string_view bytes) {
  files[open_.at(file).path].append(bytes);
  return Status();
}

Status MemoryEnv::sync(FileId file) {
  log.push_back("sync " + open_.at(file).path);
  return Status();
}

Status MemoryEnv::close(FileId file) {
  auto it = open_.find(file);
  if (it == open_.end()) return Status::failed("close: not open");
  if (it->second.lock) held_locks_.erase(it->second.path);
  open_.erase(it);
  return Status();
}

Status MemoryEnv::rename(const std::string& from, const std::string& to) {
  log.push_back("rename " + from + " " + to);
  auto it = files.find(from);
  if (it == files.end()) return Status::not_found(from + ": no such file");
  if (directories.count(to)) return Status::failed(to + ": is a directory");
  std::size_t slash = to.find_last_of('/');
  if (slash != std::string::npos && !directories.count(to.substr(0, slash)))
    return Status::not_found(to + ": no such directory");
  std::string data = it->second;
  files.erase(it);
  files[to] = data;
  return Status();
}

Status MemoryEnv::link(const std::string& from, const std::string& to) {
  // Files here have no second names; callers fall back to copying.
  log.push_back("link " + from + " " + to);
  return Status::failed("link: not supported");
}

Status MemoryEnv::remove(const std::string& path) {
  log.push_back("remove " + path);
  if (directories.count(path)) return Status::failed(path + ": is a directory");
  return files.erase(path) ? Status() : Status::not_found(path + ": no such file");
}

Status MemoryEnv::exists(const std::string& path) {
  return files.count(path) || directories.count(path) ? Status() : Status::not_found(path);
}

Status MemoryEnv::sync_parent(const std::string& path) {
  log.push_back("sync_parent " + path);
  return Status();
}

Status MemoryEnv::lock(const std::string& path, bool, FileId* lock) {
  if (held_locks_.count(path)) return Status::busy(path + ": held");
  held_locks_.insert(path);
  files[path];
  *lock = next_++;
  open_[*lock] = Open{path, 0, true};
  return Status();
}

void MemoryEnv::console_move_to(int row, int column) {
  out += "<move " + std::to_string(row) + "," + std::to_string(column) + ">";
}

}  // namespace quirel::testing

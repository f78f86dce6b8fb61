// An Env that keeps its files in memory, with a clock that stands still and a
// console that records what it was asked to do.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"

namespace quirel::testing {

class MemoryEnv : public Env {
 public:
  // The files by path, as bytes; a path in `directories` is a directory.
  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  // Files that can be opened but whose reads fail.
  std::set<std::string> unreadable;
  LocalTime clock{1991, 6, 1, 15, 45};
  bool terminal = false;
  // Standard output and error. Screen control is recorded as <clear>,
  // <move R,C>, <cursor on> and <cursor off>.
  std::string out;
  std::string err;
  // Every file operation, as "op path".
  std::vector<std::string> log;

  Status open_read(const std::string& path, FileId* file) override;
  Status create(const std::string& path, FileId* file) override;
  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override;
  Status write(FileId file, std::string_view bytes) override;
  Status sync(FileId file) override;
  Status close(FileId file) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status link(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  Status exists(const std::string& path) override;
  Status sync_parent(const std::string& path) override;
  Status lock(const std::string& path, bool wait, FileId* lock) override;
  LocalTime now() override { return clock; }
  bool console_is_terminal() override { return terminal; }
  void console_clear() override { out += "<clear>"; }
  void console_move_to(int row, int column) override;
  void console_show_cursor(bool visible) override { out += visible ? "<cursor on>" : "<cursor off>"; }
  void console_write(std::string_view text) override { out.append(text); }
  void console_write_error(std::string_view text) override { err.append(text); }

  // The number of files open now.
  std::size_t open_count() const { return open_.size(); }

 private:
  struct Open {
    std::string path;
    std::size_t position = 0;
    bool lock = false;
  };
  std::map<FileId, Open> open_;
  std::set<std::string> held_locks_;
  FileId next_ = 3;
};

}  // namespace quirel::testing

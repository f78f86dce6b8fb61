// An open file of an Env that closes itself. Move-only: one owner at a time,
// and the file is closed when its owner is gone, whatever way it goes. A
// file whose close must be seen (one written, a close that may report a
// full disk) is closed with close() first.
#pragma once

#include <string>

#include "io/status.h"
#include "platform/env.h"
#include "platform/file_id.h"

namespace quirel {

class File {
 public:
  File() = default;
  File(File&& other) noexcept : env_(other.env_), id_(other.id_) { other.id_ = no_file; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      ignore_failure(close());  // given up for another: its close can change nothing
      env_ = other.env_;
      id_ = other.id_;
      other.id_ = no_file;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // A file still open here was only read, or is given up after a failure:
  // its close can change nothing.
  ~File() { ignore_failure(close()); }

  // The Env's own operations, each into *file (closed before, and left
  // closed on failure).
  static Status open_read(Env* env, const std::string& path, File* file) {
    return file->adopt(env, [&](FileId* id) { return env->open_read(path, id); });
  }
  static Status create(Env* env, const std::string& path, File* file) {
    return file->adopt(env, [&](FileId* id) { return env->create(path, id); });
  }
  static Status open_append(Env* env, const std::string& path, File* file) {
    return file->adopt(env, [&](FileId* id) { return env->open_append(path, id); });
  }
  // Open only when the look finds a plain file that no one writes to.
  static Status open_untrusted(Env* env, const std::string& path, File* file, FileFacts* facts) {
    return file->adopt(env, [&](FileId* id) { return env->open_untrusted(path, id, facts); });
  }
  // The run lock: held as long as the File is open.
  static Status lock(Env* env, const std::string& path, bool wait, File* file) {
    return file->adopt(env, [&](FileId* id) { return env->lock(path, wait, id); });
  }

  bool is_open() const { return id_ != no_file; }
  Env* env() const { return env_; }
  FileId id() const { return id_; }

  Status read(char* buffer, std::size_t size, std::size_t* got) const { return env_->read(id_, buffer, size, got); }
  Status write(std::string_view bytes) const { return env_->write(id_, bytes); }
  Status sync() const { return env_->sync(id_); }
  Status rewind() const { return env_->rewind(id_); }
  Status facts(FileFacts* facts) const { return env_->file_facts(id_, facts); }
  bool is_pipe() const { return env_->is_pipe(id_); }

  // Releases the file, with what the close reports; ok when none is open.
  Status close() {
    if (id_ == no_file) return Status();
    const FileId id = id_;
    id_ = no_file;
    return env_->close(id);
  }

 private:
  template <class Open>
  Status adopt(Env* env, Open open) {
    ignore_failure(close());  // replaced by the new one: only an empty File is opened into
    env_ = env;
    FileId id = no_file;
    Status status = open(&id);
    id_ = status.ok() ? id : no_file;
    return status;
  }

  Env* env_ = nullptr;
  FileId id_ = no_file;
};

}  // namespace quirel

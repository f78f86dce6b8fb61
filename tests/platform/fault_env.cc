/*
 * Wraps another Env and forwards file operations to it, failing chosen ones on demand. Each file
 * operation first passes through strike, which counts it, logs it as a text entry and decides
 * whether it fails; a struck operation returns an injected error, usually without reaching the
 * inner Env. Faults are armed beforehand by operation kind, by exact log entry or by overall
 * position. A crash is lasting: from that point file operations fail and console text is dropped,
 * until bury closes the files still held in open_.
 */
#include "platform/fault_env.h"

namespace quirel::testing {
namespace {

Status injected_failure(Op op) { return Status::failed(std::string("injected ") + op_name(op) + " failure"); }

}  // namespace

// These words are the first part of each log entry, so fail_entry and op_number match against
// them; changing one breaks callers that spell out entries such as "rename a b".
const char* op_name(Op op) {
  switch (op) {
    case Op::open: return "open";
    case Op::read: return "read";
    case Op::write: return "write";
    case Op::sync: return "sync";
    case Op::close: return "close";
    case Op::rename: return "rename";
    case Op::link: return "link";
    case Op::remove: return "remove";
    case Op::exists: return "exists";
    case Op::list: return "list";
    case Op::mkdir: return "mkdir";
    case Op::check: return "check";
    case Op::sync_parent: return "sync_parent";
    case Op::lock: return "lock";
    case Op::attributes: return "attributes";
  }
  return "?";
}

FaultEnv::FaultEnv(Env* inner) : inner_(inner) {}

// The number n is compared with the running count of this kind, not with calls made since arming.
// With n = 3, only the third call fails; if persistent, the third and all later ones do. Arming
// the same kind again replaces its earlier fault.
void FaultEnv::fail(Op op, int n, bool persistent) { failures_[op] = {n, persistent}; }

// Counting of this entry starts afresh here, since seen is reset to 0. With from = 2 and times =
// 3, occurrences 2, 3 and 4 fail and the fifth goes through.
void FaultEnv::fail_entry(const std::string& entry, int from, int times) {
  entry_failures_[entry] = EntryFailure{from, times, 0};
}

void FaultEnv::crash_at(int n) { crash_at_ = n; }

void FaultEnv::stop_at(int n, StopRequest request) {
  stop_at_ = n;
  stop_ = request;
}

StopRequest FaultEnv::stop_requested() {
  if (watching_ && stop_made_) return stop_;
  return inner_->stop_requested();
}

// Includes failed calls and those made after a crash, because strike counts before it decides
// anything. A kind never used gives 0.
int FaultEnv::count(Op op) const {
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

// Gives the 1-based position of the last matching log line, or 0 if there is none. Console lines
// are skipped without using up a number. A failed operation is logged with a leading "!", so it
// matches only if the caller includes that mark.
int FaultEnv::op_number(const std::string& entry) const {
  int number = 0, found = 0;
  for (const std::string& logged : log) {
    if (logged.starts_with("say ")) continue;
    ++number;
    if (logged == entry) found = number;
  }
  return found;
}

bool FaultEnv::strike(Op op, const std::string& detail) {
  ++total_;
  int n = ++counts_[op];
  std::string entry = std::string(op_name(op)) + " " + detail;
  // After the crash calls are still counted but no longer logged, so the log ends with what
  // happened up to the crash.
  if (crashed_) return true;
  // The stop is noted before the operation's own entry, and does not by itself make the operation
  // fail.
  if (stop_at_ > 0 && total_ == stop_at_) {
    stop_made_ = true;
    log.push_back("stop requested");
  }
  bool hit = false;
  if (crash_at_ > 0 && total_ == crash_at_) {
    crashed_ = true;
    hit = true;
  } else if (auto f = failures_.find(op); f != failures_.end()) {
    hit = n == f->second.first || (f->second.second && n > f->second.first);
  }
  // This runs even when a fault above has already hit, so that occurrence still uses up one of the
  // entry's numbers.
  if (auto f = entry_failures_.find(entry); f != entry_failures_.end()) {
    int seen = ++f->second.seen;
    hit = hit || (seen >= f->second.from && seen < f->second.from + f->second.times);
  }
  // Keeps only the first failure; later ones show up in the log alone.
  if (hit && injected.empty()) injected = entry;
  log.push_back(hit ? "!" + entry : entry);
  return hit;
}

Status FaultEnv::open_read(const std::string& path, FileId* file) {
  if (strike(Op::open, path)) return injected_failure(Op::open);
  Status status = inner_->open_read(path, file);
  if (status.ok()) open_[*file] = path;
  return status;
}

Status FaultEnv::create(const std::string& path, FileId* file) {
  if (strike(Op::open, path)) return injected_failure(Op::open);
  Status status = inner_->create(path, file);
  if (status.ok()) open_[*file] = path;
  return status;
}

Status FaultEnv::open_append(const std::string& path, FileId* file) {
  if (strike(Op::open, path)) return injected_failure(Op::open);
  Status status = inner_->open_append(path, file);
  if (status.ok()) open_[*file] = path;
  return status;
}

Status FaultEnv::read(FileId file, char* buffer, std::size_t size, std::size_t* got) {
  if (strike(Op::read, open_[file])) {
    *got = 0;
    return injected_failure(Op::read);
  }
  // Asked after strike, so a stop set off by this very read can already interrupt it. A stop
  // reported by the inner Env does the same.
  if (stop_requested() != StopRequest::none) {
    *got = 0;
    return Status::failed("interrupted by a request to stop");
  }
  return inner_->read(file, buffer, size, got);
}

Status FaultEnv::write(FileId file, std::string_view bytes) {
  if (strike(Op::write, open_[file])) {
    // The failed write leaves half of its bytes, as a full disk may.
    if (!crashed_) ignore_failure(inner_->write(file, bytes.substr(0, bytes.size() / 2)));
    return injected_failure(Op::write);
  }
  return inner_->write(file, bytes);
}

Status FaultEnv::sync(FileId file) {
  if (strike(Op::sync, open_[file])) return injected_failure(Op::sync);
  return inner_->sync(file);
}

Status FaultEnv::close(FileId file) {
  if (strike(Op::close, open_[file])) {
    // The file stays in open_, so bury can still close it in the inner Env.
    if (crashed_) return injected_failure(Op::close);
    // A close that reports an error still gives the file up.
    ignore_failure(inner_->close(file));
    open_.erase(file);
    return injected_failure(Op::close);
  }
  // Forgotten before the inner close, so even if that fails bury will not close the same file
  // twice.
  open_.erase(file);
  return inner_->close(file);
}

Status FaultEnv::rename(const std::string& from, const std::string& to) {
  if (strike(Op::rename, from + " " + to)) return injected_failure(Op::rename);
  return inner_->rename(from, to);
}

Status FaultEnv::link(const std::string& from, const std::string& to) {
  if (strike(Op::link, from + " " + to)) return injected_failure(Op::link);
  return inner_->link(from, to);
}

// Shares its kind and entry text with link, so a fault armed for "link a b" counts probes and real
// links together.
Status FaultEnv::probe_link(const std::string& from, const std::string& to) {
  if (strike(Op::link, from + " " + to)) return injected_failure(Op::link);
  return inner_->probe_link(from, to);
}

Status FaultEnv::remove(const std::string& path) {
  if (strike(Op::remove, path)) return injected_failure(Op::remove);
  return inner_->remove(path);
}

Status FaultEnv::exists(const std::string& path) {
  if (strike(Op::exists, path)) return injected_failure(Op::exists);
  return inner_->exists(path);
}

Status FaultEnv::list_files(const std::string& path, std::vector<FileEntry>* files) {
  if (strike(Op::list, path)) return injected_failure(Op::list);
  return inner_->list_files(path, files);
}

Status FaultEnv::make_directory(const std::string& path) {
  if (strike(Op::mkdir, path)) return injected_failure(Op::mkdir);
  return inner_->make_directory(path);
}

// The output flag is cleared before strike, so an injected failure never leaves an old true in it.
Status FaultEnv::make_directory_like(const std::string& path, const std::string& model, bool* made) {
  *made = false;
  if (strike(Op::mkdir, path)) return injected_failure(Op::mkdir);
  return inner_->make_directory_like(path, model, made);
}

Status FaultEnv::open_untrusted(const std::string& path, FileId* file, FileFacts* facts) {
  if (strike(Op::open, path)) return injected_failure(Op::open);
  Status status = inner_->open_untrusted(path, file, facts);
  // Success may come with no_file, which must not be recorded, or bury would try to close it.
  if (status.ok() && *file != no_file) open_[*file] = path;
  return status;
}

Status FaultEnv::check_writable(const std::string& path) {
  if (strike(Op::check, path)) return injected_failure(Op::check);
  return inner_->check_writable(path);
}

// Counted and logged as exists, like identify, so faults armed for that kind reach all three
// calls.
Status FaultEnv::resolve_link(const std::string& path, std::string* resolved) {
  if (strike(Op::exists, path)) return injected_failure(Op::exists);
  return inner_->resolve_link(path, resolved);
}

Status FaultEnv::identify(const std::string& path, PathIdentity* identity) {
  if (strike(Op::exists, path)) return injected_failure(Op::exists);
  return inner_->identify(path, identity);
}

Status FaultEnv::check_replaceable(const std::string& path) {
  if (strike(Op::check, path)) return injected_failure(Op::check);
  return inner_->check_replaceable(path);
}

Status FaultEnv::copy_attributes(const std::string& from, const std::string& to) {
  if (strike(Op::attributes, from + " " + to)) return injected_failure(Op::attributes);
  return inner_->copy_attributes(from, to);
}

Status FaultEnv::sync_parent(const std::string& path) {
  if (strike(Op::sync_parent, path)) return injected_failure(Op::sync_parent);
  return inner_->sync_parent(path);
}

Status FaultEnv::lock(const std::string& path, bool wait, FileId* lock) {
  if (strike(Op::lock, path)) return injected_failure(Op::lock);
  Status status = inner_->lock(path, wait, lock);
  // Locks are kept beside open files so that bury releases them too.
  if (status.ok()) open_[*lock] = path;
  return status;
}

void FaultEnv::console_clear() {
  if (!console_off()) inner_->console_clear();
}
void FaultEnv::console_move_to(int row, int column) {
  if (!console_off()) inner_->console_move_to(row, column);
}
void FaultEnv::console_show_cursor(bool visible) {
  if (!console_off()) inner_->console_show_cursor(visible);
}
// The text is logged without its one trailing newline, even when mute_console keeps it from the
// inner Env. It does not pass through strike, so console output never shifts the operation numbers
// used to arm faults.
void FaultEnv::console_write(std::string_view text) {
  if (crashed_) return;
  std::string_view said = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
  log.push_back("say " + std::string(said));
  if (!mute_console) inner_->console_write(text);
}
void FaultEnv::console_write_error(std::string_view text) {
  if (!console_off()) inner_->console_write_error(text);
}

// What the memory files hold now is made durable at once, as the starting point for a later cut.
// The pointer is kept, so memory must outlive the call to bury.
void FaultEnv::model_power_cut(MemoryEnv* memory) {
  memory_ = memory;
  memory->files.make_durable();
}

// Closes go straight to the inner Env, so they are neither counted nor failed by armed faults. The
// power cut comes after them, and only if a crash was struck and model_power_cut was called.
void FaultEnv::bury() {
  // The process is gone: its files are let go whatever their closes say.
  for (const auto& [file, path] : open_) ignore_failure(inner_->close(file));
  open_.clear();
  if (memory_ && crashed_) memory_->files.power_cut();
}

}  // namespace quirel::testing

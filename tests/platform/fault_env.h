// An Env that wraps another and makes chosen file operations fail, or
// "crashes" the run at a chosen operation: from there on every operation
// does nothing and fails, so the files stand as they were at that instant.
// Over a MemoryEnv it can also model a power cut: what was never made
// durable is lost at the crash, by the rules in memory_env.h (a file's bytes
// since its last sync, a directory's names since its last sync).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/memory_env.h"

namespace quirel::testing {

// The kinds of file operation. `open` is both open_read and create;
// `exists` is every question about a path (exists, resolve_link, identify).
enum class Op { open, read, write, sync, close, rename, link, remove, exists, list, mkdir, check, sync_parent, lock,
                attributes };
inline constexpr Op all_ops[] = {Op::open,   Op::read,   Op::write, Op::sync,  Op::close, Op::rename,
                                 Op::link,   Op::remove, Op::exists, Op::list, Op::mkdir, Op::check,
                                 Op::sync_parent, Op::lock, Op::attributes};
const char* op_name(Op op);

class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env* inner);

  // The n-th operation of `op` (counted from 1) fails; with `persistent`,
  // every later one of that kind fails as well. A failing write hands the
  // first half of its bytes on before it fails, as a full disk does.
  void fail(Op op, int n, bool persistent = false);
  // The operations logged as `entry` ("op detail", as in `log`) fail from
  // the `from`-th of them (counted from 1) on, `times` of them in a row.
  void fail_entry(const std::string& entry, int from, int times = 1);
  // The n-th file operation of any kind (counted from 1) and everything
  // after it does nothing and fails.
  void crash_at(int n);
  // The system asks the run to stop as its n-th file operation (counted as
  // crash_at counts) begins; once the run watches for it, reads fail as the
  // real Env's do.
  void stop_at(int n, StopRequest request);
  // Takes the files of `memory` (which must be the inner Env) as durable as
  // they stand, so that bury() after a crash leaves what a power cut would.
  void model_power_cut(MemoryEnv* memory);
  // Console output is dropped instead of handed on.
  bool mute_console = false;

  // Ends the crashed "process": the files it held open are closed in the
  // inner Env, as the kernel closes them, and the lost changes are undone
  // when a power cut is modelled.
  void bury();

  bool crashed() const { return crashed_; }
  // Operations seen so far, of one kind and in all.
  int count(Op op) const;
  int total() const { return total_; }
  // Every file operation seen, as "op detail", in order, with each text
  // written to standard output as "say text"; an injected failure is marked
  // with a leading '!'.
  std::vector<std::string> log;
  // The number of the operation logged as `entry` (the last such), as
  // crash_at counts; 0 when there is none.
  int op_number(const std::string& entry) const;
  // The detail of the operation where the failure or crash was injected,
  // as "op path"; empty when none was.
  std::string injected;

  Status open_read(const std::string& path, FileId* file) override;
  bool is_pipe(FileId file) override { return inner_->is_pipe(file); }
  Status create(const std::string& path, FileId* file) override;
  Status open_append(const std::string& path, FileId* file) override;
  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override;
  Status write(FileId file, std::string_view bytes) override;
  Status sync(FileId file) override;
  // A hint, which no fault touches.
  void reserve(FileId file, std::uint64_t size) override { inner_->reserve(file, size); }
  Status close(FileId file) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status link(const std::string& from, const std::string& to) override;
  Status probe_link(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  Status exists(const std::string& path) override;
  Status list_files(const std::string& path, std::vector<FileEntry>* files) override;
  Status make_directory(const std::string& path) override;
  Status make_directory_like(const std::string& path, const std::string& model, bool* made) override;
  Status open_untrusted(const std::string& path, FileId* file, FileFacts* facts) override;
  Status file_facts(FileId file, FileFacts* facts) override { return inner_->file_facts(file, facts); }
  Status rewind(FileId file) override { return inner_->rewind(file); }
  std::int64_t file_clock() override { return inner_->file_clock(); }
  std::int64_t file_clock_second() override { return inner_->file_clock_second(); }
  void pause(int milliseconds) override { inner_->pause(milliseconds); }
  Status check_writable(const std::string& path) override;
  Status check_replaceable(const std::string& path) override;
  Status resolve_link(const std::string& path, std::string* resolved) override;
  Status identify(const std::string& path, PathIdentity* identity) override;
  Status copy_attributes(const std::string& from, const std::string& to) override;
  Status sync_parent(const std::string& path) override;
  // Only looks, so it is never made to fail.
  Status volume_of(const std::string& path, std::string* volume) override { return inner_->volume_of(path, volume); }
  Status lock(const std::string& path, bool wait, FileId* lock) override;
  void watch_for_stop() override {
    watching_ = true;
    inner_->watch_for_stop();
  }
  StopRequest stop_requested() override;
  LocalTime now() override { return inner_->now(); }
  int utc_offset(const LocalTime& local) override { return inner_->utc_offset(local); }
  bool windows_conventions() override { return inner_->windows_conventions(); }
  std::string path_from_code_page(std::string_view bytes) override { return inner_->path_from_code_page(bytes); }
  bool console_is_terminal() override { return inner_->console_is_terminal(); }
  void console_clear() override;
  void console_move_to(int row, int column) override;
  void console_show_cursor(bool visible) override;
  void console_write(std::string_view text) override;
  void console_write_error(std::string_view text) override;

 private:
  // Counts the operation; true when it is to fail (or the run has crashed).
  bool strike(Op op, const std::string& detail);
  bool console_off() const { return mute_console || crashed_; }

  Env* inner_;
  std::map<Op, int> counts_;
  int total_ = 0;
  std::map<Op, std::pair<int, bool>> failures_;  // kind -> (n, persistent)
  struct EntryFailure {
    int from = 0, times = 0, seen = 0;
  };
  std::map<std::string, EntryFailure> entry_failures_;
  int crash_at_ = 0;
  int stop_at_ = 0;
  StopRequest stop_ = StopRequest::none;
  bool stop_made_ = false;  // the n-th operation has begun
  bool watching_ = false;
  bool crashed_ = false;
  std::map<FileId, std::string> open_;  // handed out by the inner Env, by path

  MemoryEnv* memory_ = nullptr;
};

}  // namespace quirel::testing

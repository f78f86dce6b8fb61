// The Env of Windows: Win32 file handles used as raw bytes (the text-stream
// rules are the program's own, no C runtime text mode is involved), LockFileEx
// for the run lock, GetLocalTime, and the console either through virtual
// terminal sequences or through the console API. Paths reach the Env in
// UTF-8 and every file call is the wide form, so that any name Windows can
// hold can be used, at any length.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/retry_window.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace quirel {
namespace {

// The first request to stop (a StopRequest), set by the console's control
// handler on a thread of its own.
std::atomic<int> stop_request{static_cast<int>(StopRequest::none)};

// A closed console, a logoff or a shutdown ends the process as soon as the
// handler returns (and some five seconds after the event in any case): the
// handler waits this long for the run to stop first.
constexpr DWORD stop_grace_ms = 4000;

// How often a run waiting for the run lock looks whether it has been asked
// to stop.
constexpr DWORD lock_poll_ms = 50;

Status interrupted() { return Status::failed("interrupted by a request to stop"); }

bool stop_is_requested() { return stop_request.load() != static_cast<int>(StopRequest::none); }

BOOL WINAPI on_console_event(DWORD event) {
  // Sent to every console process when any user logs off, a run started as
  // a scheduled task of the system account included: not a request to this
  // run. A session that goes away ends its own processes anyway.
  if (event == CTRL_LOGOFF_EVENT) return TRUE;
  const int request = static_cast<int>(event == CTRL_C_EVENT ? StopRequest::interrupt : StopRequest::terminate);
  int none = static_cast<int>(StopRequest::none);
  const bool first = stop_request.compare_exchange_strong(none, request);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (first) return TRUE;
    // A second request: the default action ends the process at once, the
    // cursor shown first.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_CURSOR_INFO cursor;
    if (GetConsoleCursorInfo(out, &cursor)) {
      cursor.bVisible = TRUE;
      SetConsoleCursorInfo(out, &cursor);
    }
    return FALSE;
  }
  Sleep(stop_grace_ms);
  return TRUE;
}

// A lock file removed by a finishing run while another still has it open
// refuses to be opened until that handle goes: a moment, tried this often.
constexpr int removed_lock_attempts = 11;
constexpr DWORD removed_lock_pause_ms = 100;

// UTF-8, as every path and text of the program is, to UTF-16. Bytes that are
// not UTF-8 (a commit marker left by a build that wrote paths in the ANSI
// code page) are taken in the ANSI code page.
std::wstring to_wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  for (UINT code_page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    DWORD flags = code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    if (n <= 0) continue;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
    return wide;
  }
  return std::wstring();
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
  return text;
}

// From this length on a full path needs the \\?\ form: the classic limit is
// 260 characters with the terminating zero, less 12 for a folder's.
constexpr std::size_t classic_path_limit = MAX_PATH - 12;

// `path` as the wide file functions take it. A path whose full form reaches
// the classic limit is given in the \\?\ form, which the system takes as
// written: so it is the full form (folders of the working directory in
// front, slashes turned, . and .. resolved). A path already in that form,
// or a device path, is left as it is.
std::wstring file_path(const std::string& path) {
  std::wstring wide = to_wide(path);
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  DWORD n = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return wide;
  full.resize(n);
  if (full.size() < classic_path_limit) return wide;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string system_text(DWORD error) {
  wchar_t* text = nullptr;
  DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = size && text ? to_utf8(std::wstring_view(text, size)) : std::string();
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' ' ||
                             result.back() == '.'))
    result.pop_back();
  if (result.empty()) result = "system error";
  return result + " (error " + std::to_string(error) + ")";
}

// The one place where a Win32 error code becomes a Status.
Status from_error(DWORD error) {
  std::string reason = system_text(error);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Status::not_found(reason);
  if (error == ERROR_LOCK_VIOLATION) return Status::busy(reason);
  return Status::failed(reason);
}

Status last_error() { return from_error(GetLastError()); }

// A file held open without FILE_SHARE_DELETE cannot be deleted: a sharing
// violation.
bool held_for_delete(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// A replacing rename onto a file that is open at all is refused with access
// denied (the same answer as for a read-only target, which then costs the
// second of retries).
bool held_for_rename(DWORD error) { return held_for_delete(error) || error == ERROR_ACCESS_DENIED; }

// What the handle `h` is, as FileFacts tells it.
Status facts_of(HANDLE h, FileFacts* facts) {
  if (GetFileType(h) != FILE_TYPE_DISK) {
    facts->kind = FileFacts::Kind::other;
    return Status();
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return last_error();
  facts->kind = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? FileFacts::Kind::link
                : info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY   ? FileFacts::Kind::other
                                                                     : FileFacts::Kind::regular;
  facts->names = info.nNumberOfLinks;
  facts->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts->modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                              info.ftLastWriteTime.dwLowDateTime);
  facts->file = std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
                std::to_string(info.nFileIndexLow);
  return Status();
}

// The path the system itself gives the open `h`, in capitals (names are
// compared without case); empty when it cannot tell.
std::wstring final_path_upper(HANDLE h) {
  std::wstring final(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= final.size()) return std::wstring();
  final.resize(n);
  CharUpperBuffW(final.data(), static_cast<DWORD>(final.size()));
  return final;
}

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

bool delete_pending(HANDLE file) {
  FILE_STANDARD_INFO info;
  return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

// Whether the lock file `held` is still the file named `path`. The file an
// earlier holder removed is either marked for deletion (its name stays until
// the last handle goes, and opening it is refused) or already gone from the
// directory, with perhaps a fresh file of the same name in its place. (Wine
// keeps the name of such a file open to all until its last handle goes, so
// there the lock stays on the one file and this never fails.)
bool still_named(HANDLE held, const std::string& path) {
  if (delete_pending(held)) return false;
  HANDLE named = CreateFileW(file_path(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  bool same = same_file(held, named);
  CloseHandle(named);
  return same;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

Status write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD done = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &done, nullptr)) return last_error();
    if (done == 0) return Status::failed("nothing was written");
    bytes.remove_prefix(done);
  }
  return Status();
}

// Standard output or error. Into a file or a pipe (a log) every line ends in
// CR LF, as Windows tools expect. The first write that fails is kept, and
// nothing more is written after it.
struct Output {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool to_console = false;
  bool after_cr = false;  // the last byte written was a CR
  Status status;
  bool closed = false;

  void write(std::string_view text) {
    if (closed || !status.ok()) return;
    if (to_console) {
      status = write_all(handle, text);
      return;
    }
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (char c : text) {
      if (c == '\n' && !after_cr) lines.push_back('\r');
      lines.push_back(c);
      after_cr = c == '\r';
    }
    status = write_all(handle, lines);
  }
};

class WindowsEnv : public Env {
 public:
  WindowsEnv() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = GetStdHandle(STD_ERROR_HANDLE);
    stdout_.handle = out_;
    stdout_.to_console = is_console(out_);
    stderr_.handle = err_;
    stderr_.to_console = is_console(err_);
    if (out_ != nullptr && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(out_, &original_mode_)) {
      terminal_ = true;
      DWORD wanted = original_mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
      mode_changed_ = wanted != original_mode_ && SetConsoleMode(out_, wanted);
      DWORD mode = 0;
      if (GetConsoleMode(out_, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        sequences_ = Sequences::unconfirmed;
      // The console text is ASCII but for the preview, which is UTF-8.
      original_code_page_ = GetConsoleOutputCP();
      if (original_code_page_ != CP_UTF8 && !SetConsoleOutputCP(CP_UTF8)) original_code_page_ = CP_UTF8;
    }
  }

  ~WindowsEnv() override { restore_console(); }

  Status open_read(const std::string& path, FileId* file) override {
    // A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS: that
    // is access denied, a failure rather than not_found.
    HANDLE h = INVALID_HANDLE_VALUE;
    const std::wstring name = file_path(path);
    Status status = retry_while_held(held_for_delete, [&] {
      h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      return h != INVALID_HANDLE_VALUE;
    });
    if (!status.ok()) return status;
    // A device such as CON would be read without end, or wait for a keyboard.
    if (GetFileType(h) == FILE_TYPE_CHAR) {
      CloseHandle(h);
      return Status::failed("Is a device, not a file");
    }
    *file = keep(h, false);
    return Status();
  }

  bool is_pipe(FileId file) override { return GetFileType(handle(file)) == FILE_TYPE_PIPE; }

  // The handle is opened on the name itself (a symbolic link or junction
  // as what it is, not where it leads) and shares reading and deleting but
  // no writing: while it is open no other program can change the file, and
  // the run can still move it.
  Status open_untrusted(const std::string& path, FileId* file, FileFacts* facts) override {
    *file = no_file;
    *facts = FileFacts{};
    HANDLE h = CreateFileW(file_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION) return from_error(error);
      facts->held_for_writing = true;
      return Status();
    }
    Status status = facts_of(h, facts);
    // Where a link is followed all the same (wine opens the file a Linux
    // link leads to), the handle's own path is not the name's: the name in
    // the folder it was found in.
    if (status.ok() && facts->kind != FileFacts::Kind::link && !named_as(h, path))
      facts->kind = FileFacts::Kind::link;
    if (!status.ok() || facts->kind != FileFacts::Kind::regular) {
      CloseHandle(h);
      return status;
    }
    *file = keep(h, false);
    return Status();
  }

  // Whether the open `h` is the file named `path` itself: its final path is
  // that of the folder of `path` with the last part of `path` after it.
  bool named_as(HANDLE h, const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::wstring name = to_wide(slash == std::string::npos ? path : path.substr(slash + 1));
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    HANDLE dir = CreateFileW(file_path(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE) return false;
    std::wstring expected = final_path_upper(dir);
    CloseHandle(dir);
    if (expected.empty()) return false;
    if (expected.back() != L'\\') expected += L'\\';
    return final_path_upper(h) == expected + name;
  }

  Status file_facts(FileId file, FileFacts* facts) override { return facts_of(handle(file), facts); }

  Status rewind(FileId file) override {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle(file), start, nullptr, FILE_BEGIN)) return last_error();
    return Status();
  }

  std::int64_t file_clock() override {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  }

  std::int64_t file_clock_second() override { return 10000000; }

  void pause(int milliseconds) override {
    for (int left = milliseconds; left > 0 && !stop_is_requested(); left -= 50) Sleep(std::min(left, 50));
  }

  Status create(const std::string& path, FileId* file) override {
    // CREATE_NEW fails on any name already there, a link included.
    HANDLE h = INVALID_HANDLE_VALUE;
    const std::wstring name = file_path(path);
    Status status = retry_while_held(held_for_delete, [&] {
      h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      return h != INVALID_HANDLE_VALUE;
    });
    if (!status.ok()) return status;
    *file = keep(h, false);
    return Status();
  }

  // A handle with FILE_APPEND_DATA and no FILE_WRITE_DATA writes only at
  // the end, each WriteFile in one step. Shared for everything, so that other
  // runs, a viewer or the next rotation of the log never meet a sharing
  // violation; tried once, without the run's window of retries, which is
  // the newspaper's.
  Status open_append(const std::string& path, FileId* file) override {
    // Read access too where it is given, so that each write can take the
    // byte-range lock that keeps appenders apart (see write()).
    const std::wstring name = file_path(path);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE, share, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      h = CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, share, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    *file = keep(h, false, true);
    return Status();
  }

  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (stop_is_requested()) return interrupted();
    HANDLE h = handle(file);
    if (h == INVALID_HANDLE_VALUE) return Status::failed("not an open file");
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD done = 0;
    if (!ReadFile(h, buffer, chunk, &done, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return Status();
      return from_error(error);
    }
    *got = done;
    return Status();
  }

  Status write(FileId file, std::string_view bytes) override {
    HANDLE h = handle(file);
    if (h == INVALID_HANDLE_VALUE) return Status::failed("not an open file");
    if (!appends(file) || GetFileType(h) != FILE_TYPE_DISK) return write_all(h, bytes);
    // Windows puts each write of an append-only handle at the end in one
    // piece; wine and some network file systems find the end first and then
    // write there, so two runs appending at once could write over each
    // other's line. Each write holds an exclusive lock on one byte far past
    // any data, which every appender of QUIREL takes, while it appends.
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    const bool locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
    Status status = write_all(h, bytes);
    if (locked) UnlockFileEx(h, 0, 1, 0, &at);
    return status;
  }

  // WriteFile takes one piece: the two are joined, so that the file still
  // gets the whole blocks the writer hands over.
  Status write_two(FileId file, std::string_view first, std::string_view second) override {
    joined_.assign(first.begin(), first.end());
    joined_.insert(joined_.end(), second.begin(), second.end());
    return write(file, std::string_view(joined_.data(), joined_.size()));
  }

  Status sync(FileId file) override {
    HANDLE h = handle(file);
    if (h == INVALID_HANDLE_VALUE) return Status::failed("not an open file");
    // A device such as NUL has nothing to make durable.
    if (GetFileType(h) != FILE_TYPE_DISK) return Status();
    if (!FlushFileBuffers(h)) return last_error();
    return Status();
  }

  Status close(FileId file) override {
    if (file < 0 || static_cast<std::size_t>(file) >= slots_.size() || slots_[file].handle == INVALID_HANDLE_VALUE)
      return Status::failed("not an open file");
    Slot& slot = slots_[file];
    // Closing releases a lock too, but only once the system gets round to
    // it; unlocking first hands it to a waiting run at once.
    if (slot.locked) {
      OVERLAPPED at = {};
      UnlockFileEx(slot.handle, 0, MAXDWORD, MAXDWORD, &at);
    }
    Status status;
    if (!CloseHandle(slot.handle)) status = last_error();
    slot = Slot{};
    return status;
  }

  Status rename(const std::string& from, const std::string& to) override {
    return move(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }

  // NTFS keeps the changes of names in its journal in order: the next
  // rename written through takes this one to the disk with it.
  Status rename_in_order(const std::string& from, const std::string& to) override {
    return move(from, to, MOVEFILE_REPLACE_EXISTING);
  }

  Status link(const std::string& from, const std::string& to) override {
    if (!CreateHardLinkW(file_path(to).c_str(), file_path(from).c_str(), nullptr)) return last_error();
    return Status();
  }

  Status probe_link(const std::string& from, const std::string& to) override {
    std::size_t slash = to.find_last_of("\\/");
    std::string probe = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) + "QUIREL-" +
                        std::to_string(GetCurrentProcessId()) + ".PRB";
    const std::wstring name = file_path(probe);
    for (int attempt = 0;; ++attempt) {
      if (CreateHardLinkW(name.c_str(), file_path(from).c_str(), nullptr)) break;
      DWORD error = GetLastError();
      // A probe left by a check that was killed has this process's number
      // only by chance; it is this Env's own name either way.
      if (error != ERROR_ALREADY_EXISTS || attempt > 0) return from_error(error);
      DeleteFileW(name.c_str());
    }
    DeleteFileW(name.c_str());
    return Status();
  }

  Status remove(const std::string& path) override {
    // A directory gives access denied at once; only a file held open by
    // another program is waited for.
    const std::wstring name = file_path(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return from_error(ERROR_ACCESS_DENIED);
    return retry_while_held(held_for_delete, [&] { return DeleteFileW(name.c_str()); });
  }

  Status exists(const std::string& path) override {
    if (GetFileAttributesW(file_path(path).c_str()) == INVALID_FILE_ATTRIBUTES) return last_error();
    return Status();
  }

  Status list_files(const std::string& path, std::vector<FileEntry>* files) override {
    std::string pattern = path;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(file_path(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // An empty folder still has "." and ".."; only a missing one has
      // nothing to find.
      if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
      DWORD attributes = GetFileAttributesW(file_path(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        files->clear();
        return Status();
      }
      return from_error(error);
    }
    files->clear();
    do {
      std::wstring_view found_name(found.cFileName);
      if (found_name == L"." || found_name == L"..") continue;
      std::int64_t modified =
          static_cast<std::int64_t>((static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                                    found.ftLastWriteTime.dwLowDateTime);
      std::uint64_t size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      files->push_back(FileEntry{to_utf8(found.cFileName), modified, size});
    } while (FindNextFileW(search, &found));
    DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return from_error(error);
    return Status();
  }

  Status make_directory(const std::string& path) override {
    bool made = false;
    return make_folder(path, &made);
  }

  // A new folder takes its access from the folder it is made in, which is
  // the model's own on Windows.
  Status make_directory_like(const std::string& path, const std::string&, bool* made) override {
    return make_folder(path, made);
  }

  // Windows tells a folder's rights only through its access lists: a probe
  // file that the system removes as it is closed says it best.
  Status volume_of(const std::string& path, std::string* volume) override {
    // The name alone tells the volume, so the folder is looked at first: a
    // missing one is what a replacement would fail on.
    std::size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    DWORD attributes = GetFileAttributesW(file_path(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return from_error(ERROR_DIRECTORY);
    // The root of the volume, such as C:\ or a mounted folder's path.
    std::wstring full = file_path(path.empty() ? std::string(".") : path);
    std::wstring root(full.size() + MAX_PATH + 1, L'\0');
    if (!GetVolumePathNameW(full.c_str(), root.data(), static_cast<DWORD>(root.size()))) return last_error();
    root.resize(wcslen(root.c_str()));
    // A path of the \\?\ form (a long one) gives its root in that form too:
    // the root is told in the plain form, so that two paths on one volume
    // give one root whatever their length.
    if (root.starts_with(L"\\\\?\\UNC\\"))
      root = L"\\\\" + root.substr(8);
    else if (root.starts_with(L"\\\\?\\") && root.size() >= 6 && root[5] == L':')
      root = root.substr(4);
    *volume = to_utf8(root);
    return Status();
  }

  Status check_writable(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(file_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return from_error(ERROR_DIRECTORY);
    std::string probe = path;
    if (!probe.empty() && probe.back() != '\\' && probe.back() != '/' && probe.back() != ':') probe += '\\';
    probe += "QUIREL.PRB";
    HANDLE h = CreateFileW(file_path(probe).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Status::failed(last_error().reason);
    CloseHandle(h);
    return Status();
  }

  // Nothing to do: Windows offers no flush of a directory to an ordinary
  // user. NTFS records every change of a directory entry in its journal, in
  // order, and the renames that publish a newspaper are made with
  // MOVEFILE_WRITE_THROUGH, which returns only once the journal holds them
  // and with them every earlier change (the created files and links).
  Status sync_parent(const std::string&) override { return Status(); }

  // A file held open by another program without FILE_SHARE_DELETE can be
  // neither renamed over nor removed: an open for deletion tells, and
  // changes nothing. Its folder must take changes too, which its probe
  // file tells.
  Status check_replaceable(const std::string& path) override {
    HANDLE h = CreateFileW(file_path(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      Status status = from_error(error);
      if (held_for_delete(error)) status.reason += "; the file is held open by another program";
      return status;
    }
    CloseHandle(h);
    std::size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    return check_writable(folder);
  }

  // A symbolic link in a Windows folder leads, by the system's own reading
  // of it, to its file's final path. A link whose file is not there is
  // taken as it stands.
  Status resolve_link(const std::string& path, std::string* resolved) override {
    *resolved = path;
    std::wstring name = file_path(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Status();
    HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Status();
    std::wstring final(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    Status status = n == 0 || n >= final.size() ? last_error() : Status();
    CloseHandle(h);
    if (!status.ok()) return status;
    final.resize(n);
    // The \\?\ form stays only where the path needs it.
    if (final.size() < classic_path_limit + 4) {
      if (final.starts_with(L"\\\\?\\UNC\\"))
        final = L"\\\\" + final.substr(8);
      else if (final.starts_with(L"\\\\?\\"))
        final = final.substr(4);
    }
    *resolved = to_utf8(final);
    return Status();
  }

  Status identify(const std::string& path, PathIdentity* identity) override {
    identity->file.clear();
    std::wstring name = file_path(path);
    HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      bool known = GetFileInformationByHandle(h, &info);
      CloseHandle(h);
      if (known)
        identity->file = std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
                         ":" + std::to_string(info.nFileIndexLow);
    } else if (DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return from_error(error);
    }
    std::wstring wide = to_wide(path);
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return last_error();
    std::wstring full(size, L'\0');
    DWORD n = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return last_error();
    full.resize(n);
    // Windows drops a name's trailing dots and blanks and compares names
    // without case: NEWS.BBS, news.bbs and "NEWS.BBS." are one name.
    std::size_t last = full.find_last_of(L"\\/");
    std::size_t keep = last == std::wstring::npos ? 0 : last + 1;
    while (full.size() > keep && (full.back() == L'.' || full.back() == L' ')) full.pop_back();
    std::wstring leaf = full.substr(keep);
    CharUpperBuffW(leaf.data(), static_cast<DWORD>(leaf.size()));
    // The folder by what the system resolves it to, not by its spelling: a
    // short (8.3) name and the long one, the \\?\ form and the plain one, a
    // folder reached through a junction or a mapped drive are one folder.
    // Only a folder that is not there yet is taken by its full path.
    std::optional<std::string> folder = folder_identity(to_utf8(std::wstring_view(full).substr(0, keep)));
    if (folder) {
      identity->name = *folder + "\\" + to_utf8(leaf);
      return Status();
    }
    std::wstring spelled = full.substr(0, keep);
    CharUpperBuffW(spelled.data(), static_cast<DWORD>(spelled.size()));
    identity->name = "?" + to_utf8(spelled + leaf);
    return Status();
  }

  // The volume and file index of the folder at `path`; none when no folder
  // is there or the system cannot tell.
  std::optional<std::string> folder_identity(const std::string& path) {
    if (path.empty()) return std::nullopt;
    HANDLE h = CreateFileW(file_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    if (!known) return std::nullopt;
    return "folder " + std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
           std::to_string(info.nFileIndexLow);
  }

  // A file on Windows takes its access from the folder it is made in, the
  // newspaper's own, so there is nothing of the old one to carry over.
  Status copy_attributes(const std::string& from, const std::string&) override {
    if (GetFileAttributesW(file_path(from).c_str()) == INVALID_FILE_ATTRIBUTES) return last_error();
    return Status();
  }

  // The lock file is opened with FILE_SHARE_DELETE so that its holder can
  // remove it as it finishes while a waiting run still has it open. A waiter
  // that then wins the lock holds a file that is marked for deletion or
  // already gone from the directory; it lets go of it and tries again on a
  // fresh file, so two runs never hold locks on two different files. A run
  // that meets the name while a removed file is still held open (opening it
  // is refused with access denied) waits a moment for it to go.
  Status lock(const std::string& path, bool wait, FileId* lock) override {
    int refused = 0;
    const std::wstring name = file_path(path);
    for (int lost = 0;; ++lost) {
      // Each turn here follows a lost race with a finishing holder; a file
      // system that cannot tell one file from another would never settle.
      if (lost == 100) return Status::failed("cannot tell whether the lock file is still in place");
      HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && ++refused < removed_lock_attempts) {
          Sleep(removed_lock_pause_ms);
          continue;
        }
        return from_error(error);
      }
      // A waiting run tries again every few milliseconds rather than block,
      // so that a request to stop ends its wait.
      OVERLAPPED at = {};
      DWORD error = ERROR_SUCCESS;
      while (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
        error = GetLastError();
        if (!wait || error != ERROR_LOCK_VIOLATION || stop_is_requested()) break;
        Sleep(lock_poll_ms);
        error = ERROR_SUCCESS;
      }
      if (error != ERROR_SUCCESS) {
        CloseHandle(h);
        return wait && stop_is_requested() ? interrupted() : from_error(error);
      }
      if (still_named(h, path)) {
        *lock = keep(h, true);
        return Status();
      }
      UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
      CloseHandle(h);
    }
  }

  void watch_for_stop() override { SetConsoleCtrlHandler(on_console_event, TRUE); }

  StopRequest stop_requested() override { return static_cast<StopRequest>(stop_request.load()); }

  LocalTime now() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }

  int utc_offset(const LocalTime& local) override {
    SYSTEMTIME local_time = {};
    local_time.wYear = static_cast<WORD>(local.year);
    local_time.wMonth = static_cast<WORD>(local.month);
    local_time.wDay = static_cast<WORD>(local.day);
    local_time.wHour = static_cast<WORD>(local.hour);
    local_time.wMinute = static_cast<WORD>(local.minute);
    SYSTEMTIME utc;
    FILETIME local_file, utc_file;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local_time, &utc) ||
        !SystemTimeToFileTime(&local_time, &local_file) || !SystemTimeToFileTime(&utc, &utc_file))
      return 0;
    auto ticks = [](const FILETIME& f) {
      return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    // FILETIME counts 100 ns.
    return static_cast<int>((ticks(local_file) - ticks(utc_file)) / 600000000LL);
  }

  bool windows_conventions() override { return true; }

  std::string path_from_code_page(std::string_view bytes) override {
    if (bytes.empty()) return std::string();
    int size = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::string(bytes);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), n);
    return to_utf8(wide);
  }

  bool console_is_terminal() override { return terminal_; }

  void console_clear() override {
    if (!terminal_) return;
    if (sequences_ != Sequences::none) {
      console_write("\x1b[2J\x1b[H");
      if (sequences_ == Sequences::confirmed || sequences_took_effect(1, 1)) return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const SMALL_RECT& w = info.srWindow;
    COORD from = {0, w.Top};
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(w.Bottom - w.Top + 1);
    DWORD done = 0;
    FillConsoleOutputCharacterA(out_, ' ', cells, from, &done);
    FillConsoleOutputAttribute(out_, info.wAttributes, cells, from, &done);
    SetConsoleCursorPosition(out_, COORD{w.Left, w.Top});
  }

  void console_move_to(int row, int column) override {
    if (!terminal_) return;
    if (sequences_ != Sequences::none) {
      console_write("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
      if (sequences_ == Sequences::confirmed || sequences_took_effect(row, column)) return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    COORD at = window_position(info, row, column);
    SetConsoleCursorPosition(out_, at);
  }

  void console_show_cursor(bool visible) override {
    if (!terminal_) return;
    if (sequences_ == Sequences::confirmed) return console_write(visible ? "\x1b[?25h" : "\x1b[?25l");
    CONSOLE_CURSOR_INFO info;
    if (!GetConsoleCursorInfo(out_, &info)) return;
    info.bVisible = visible ? TRUE : FALSE;
    SetConsoleCursorInfo(out_, &info);
  }

  // A closed pipe or a missing handle loses the text, as on a terminal that
  // has gone away.
  void console_write(std::string_view text) override { stdout_.write(text); }

  void console_write_error(std::string_view text) override { stderr_.write(text); }

  Status console_output_status() override { return stdout_.status; }

  Status console_close_output() override {
    if (stdout_.closed) return stdout_.status;
    stdout_.closed = true;
    restore_console();
    if (!CloseHandle(out_) && stdout_.status.ok()) stdout_.status = last_error();
    out_ = INVALID_HANDLE_VALUE;
    terminal_ = false;
    return stdout_.status;
  }

 private:
  // Makes folder `path`; *made is true when this call made it. A folder
  // already there (ERROR_ALREADY_EXISTS) is ok and not made; a file there
  // is not a folder.
  Status make_folder(const std::string& path, bool* made) {
    *made = false;
    const std::wstring name = file_path(path);
    if (CreateDirectoryW(name.c_str(), nullptr)) {
      *made = true;
      return Status();
    }
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return Status();
    if (error == ERROR_ALREADY_EXISTS) return from_error(ERROR_DIRECTORY);
    return from_error(error);
  }

  Status move(const std::string& from, const std::string& to, DWORD flags) {
    const std::wstring source = file_path(from), target = file_path(to);
    return retry_while_held(held_for_rename, [&] { return MoveFileExW(source.c_str(), target.c_str(), flags); });
  }

  // The console's mode and code page as they were before this run.
  void restore_console() {
    if (mode_changed_) SetConsoleMode(out_, original_mode_);
    if (terminal_ && original_code_page_ != CP_UTF8) SetConsoleOutputCP(original_code_page_);
    mode_changed_ = false;
    original_code_page_ = CP_UTF8;
  }

  // Runs `attempt` (a Win32 call returning BOOL) until it succeeds, fails
  // with an error that `held` does not take for a file held open by another
  // program, or the run's retry window closes.
  template <typename Attempt>
  Status retry_while_held(bool (*held)(DWORD), Attempt attempt) {
    for (;;) {
      if (attempt()) return Status();
      DWORD error = GetLastError();
      if (!held(error)) return from_error(error);
      if (stop_is_requested()) return interrupted();
      std::optional<std::uint64_t> pause = retry_pause(&held_files_, GetTickCount64());
      if (!pause) {
        Status status = from_error(error);
        status.reason += "; the file is held open by another program (waited about a second)";
        return status;
      }
      Sleep(static_cast<DWORD>(*pause));
    }
  }

  struct Slot {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool locked = false;
    bool append = false;  // opened by open_append
  };

  FileId keep(HANDLE h, bool locked, bool append = false) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].handle == INVALID_HANDLE_VALUE) {
        slots_[i] = Slot{h, locked, append};
        return static_cast<FileId>(i);
      }
    }
    slots_.push_back(Slot{h, locked, append});
    return static_cast<FileId>(slots_.size() - 1);
  }

  // The cell of the window at `row` and `column`, counted from 1 and held to
  // the window's edges.
  static COORD window_position(const CONSOLE_SCREEN_BUFFER_INFO& info, int row, int column) {
    const SMALL_RECT& w = info.srWindow;
    int x = std::clamp(w.Left + column - 1, static_cast<int>(w.Left), static_cast<int>(w.Right));
    int y = std::clamp(w.Top + row - 1, static_cast<int>(w.Top), static_cast<int>(w.Bottom));
    return COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)};
  }

  // A console can accept the virtual terminal mode and still show the
  // sequences as text (wine's console does). The first sequence that places
  // the cursor tells: unless the cursor stands where it was sent, the
  // sequences are given up for the console API, which then does that step
  // again (a clear also wipes the shown text).
  bool sequences_took_effect(int row, int column) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) {
      COORD expected = window_position(info, row, column);
      if (info.dwCursorPosition.X == expected.X && info.dwCursorPosition.Y == expected.Y) {
        sequences_ = Sequences::confirmed;
        return true;
      }
    }
    sequences_ = Sequences::none;
    if (mode_changed_) SetConsoleMode(out_, original_mode_);
    mode_changed_ = false;
    return false;
  }

  HANDLE handle(FileId file) const {
    if (file < 0 || static_cast<std::size_t>(file) >= slots_.size()) return INVALID_HANDLE_VALUE;
    return slots_[file].handle;
  }

  bool appends(FileId file) const { return handle(file) != INVALID_HANDLE_VALUE && slots_[file].append; }

  std::vector<Slot> slots_;
  std::vector<char> joined_;  // the two pieces of a write_two()
  RetryWindow held_files_;
  Output stdout_, stderr_;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE err_ = INVALID_HANDLE_VALUE;
  bool terminal_ = false;   // standard output is a console
  // Whether the console takes virtual terminal sequences: it said so
  // (unconfirmed) and a first sequence showed it (confirmed).
  enum class Sequences { none, unconfirmed, confirmed };
  Sequences sequences_ = Sequences::none;
  bool mode_changed_ = false;
  DWORD original_mode_ = 0;
  UINT original_code_page_ = CP_UTF8;
};

}  // namespace

Env* default_env() {
  static WindowsEnv env;
  return &env;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}


}  // namespace quirel

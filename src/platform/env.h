// The seam between QUIREL and the operating system: the few file, clock and
// console operations a run needs. main() builds the real one with
// default_env(); tests pass an in-memory or fault-injecting Env instead.
// Nothing outside src/platform calls the operating system directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/local_time.h"
#include "io/status.h"
#include "platform/file_id.h"

namespace quirel {

// A name found in a folder.
struct FileEntry {
  std::string name;        // the name within the folder
  std::int64_t modified;   // orders files by their last modification; units are the Env's own (file_clock)
  std::uint64_t size;      // in bytes
};

// What an open file is, as its handle tells.
struct FileFacts {
  enum class Kind { regular, link, other };
  // A symbolic link or another reparse point (a junction), or anything that
  // is not a plain file (a folder, a device, a FIFO, a socket).
  Kind kind = Kind::regular;
  std::uint64_t names = 1;  // its hard links
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // as FileEntry::modified
  std::string file;           // as PathIdentity::file
  // Another program holds it open for writing, where the system can tell
  // (a read lease on Linux, an open that denies writers on Windows).
  bool held_for_writing = false;
};

// What a path names, as the system tells files and names apart.
struct PathIdentity {
  // The file there (device and inode; volume and file index), empty when
  // nothing is there.
  std::string file;
  // The folder it is in (likewise, when it exists) and the name in it, the
  // name as the system compares names (on Windows without case and without
  // trailing dots and blanks). Two paths with one name are one place.
  std::string name;
};

// A request that the run stop early.
enum class StopRequest {
  none,
  interrupt,  // Ctrl+C, SIGINT
  terminate,  // a service stop or shutdown, a closed console, Ctrl+Break, SIGTERM, SIGHUP
};

class Env {
 public:
  virtual ~Env() = default;

  // Opens an existing file for reading, as raw bytes, without waiting: a
  // FIFO that no program writes to yet opens at once. not_found when no file
  // is at `path`; failed when one is there but cannot be read (no permission,
  // a directory, a device).
  virtual Status open_read(const std::string& path, FileId* file) = 0;
  // True when `file` is a pipe or a FIFO: its bytes can be read only once,
  // and a read waits for its writer.
  virtual bool is_pipe(FileId file) = 0;
  // Creates a new file at `path` for writing, as raw bytes. Never goes
  // through a link and never empties a file: fails when anything (a file, a
  // link, a directory) already stands at `path`.
  virtual Status create(const std::string& path, FileId* file) = 0;
  // Opens the file at `path` for appending, made when missing (through a
  // link, unlike create), without waiting for a FIFO's reader: each write()
  // then goes in one piece to the end of the file, whatever other processes
  // append at the same moment, and the file stays open to them (on Windows
  // shared for reading, writing and deleting).
  virtual Status open_append(const std::string& path, FileId* file) = 0;
  // Reads up to `size` bytes; *got is 0 only at the end of the file.
  virtual Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes all of `bytes`, or fails.
  virtual Status write(FileId file, std::string_view bytes) = 0;
  // Writes all of `first`, then all of `second`, in one write where the
  // system has one.
  virtual Status write_two(FileId file, std::string_view first, std::string_view second) {
    Status status = write(file, first);
    return status.ok() ? write(file, second) : status;
  }
  // Makes what was written durable.
  virtual Status sync(FileId file) = 0;
  // Begins writing what `file` holds so far to the disk, without waiting for
  // it, so that a later sync() has less left to wait for. Only a hint: it may
  // do nothing.
  virtual void start_writeback(FileId) {}
  // Sets aside room on the disk for `file`, a new file being written, to
  // grow to `size` bytes, so that its writes need not find room block by
  // block. Only a hint, which may do nothing: the file's size and bytes are
  // what is written, and the room they leave is given back when the file is
  // synced or closed.
  virtual void reserve(FileId, std::uint64_t) {}
  // Releases the file (and a lock taken through lock()).
  virtual Status close(FileId file) = 0;

  // Moves `from` to `to` in one step, replacing a file at `to`. Fails across
  // volumes. Durable once the folder of either end is synced, or on a
  // system without such syncs (Windows) as it returns, with every change of
  // names before it.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // The same move, durable only as names are made durable after it: on
  // Windows by the next rename(), which writes it through with itself.
  virtual Status rename_in_order(const std::string& from, const std::string& to) { return rename(from, to); }
  // Gives the file at `from` a second name `to` without copying it. Fails
  // across volumes and where the file system has no such links.
  virtual Status link(const std::string& from, const std::string& to) = 0;
  // Whether the file at `from` can be given a second name in the folder of
  // `to` (`to` itself need not exist): tried with a name of the Env's own
  // there, removed at once. ok when it can; failed with the system's reason
  // when it refuses (FAT, another volume); not_found when a folder is missing.
  virtual Status probe_link(const std::string& from, const std::string& to) = 0;
  // Removes the file at `path` (never a directory). not_found when absent.
  virtual Status remove(const std::string& path) = 0;
  // ok when something stands at `path`, not_found when nothing does, failed
  // when that cannot be told.
  virtual Status exists(const std::string& path) = 0;
  // The names in folder `path` but "." and "..", in no particular order:
  // plain files, links (not followed), folders and the rest alike. not_found
  // when nothing is at `path`; failed when something other than a folder is.
  virtual Status list_files(const std::string& path, std::vector<FileEntry>* files) = 0;
  // Opens the file at `path` for reading as open_read does, but as input
  // that others wrote: never through a symbolic link or reparse point in its
  // last part, never a device's or FIFO's open, and on Windows shared with
  // no writer for as long as it is open. *facts tells what was found, from
  // the handle; *file is no_file unless it is a plain file that no other
  // program holds open for writing. not_found when nothing is there.
  virtual Status open_untrusted(const std::string& path, FileId* file, FileFacts* facts) = 0;
  // What the open `file` is now, from its handle.
  virtual Status file_facts(FileId file, FileFacts* facts) = 0;
  // Sets `file` (a plain file) back to its first byte.
  virtual Status rewind(FileId file) = 0;
  // The time now, in the units of FileEntry::modified, and how many of them
  // make a second.
  virtual std::int64_t file_clock() = 0;
  virtual std::int64_t file_clock_second() = 0;
  // Waits `milliseconds`, or less once a stop is requested.
  virtual void pause(int milliseconds) = 0;
  // Makes folder `path`. ok when it is made or a folder is already there;
  // failed when something else stands there or it cannot be made.
  virtual Status make_directory(const std::string& path) = 0;
  // Makes folder `path` as make_directory does; one it makes gets the
  // permission bits (set-group-ID and sticky included), group and, where
  // this process may set it, owner of folder `model`, not the umask's. A
  // folder already there is left as it is. *made is true when this call
  // made the folder (even if its attributes then failed), false when one
  // was already there or none was made.
  virtual Status make_directory_like(const std::string& path, const std::string& model, bool* made) = 0;
  // ok when files can be made in and removed from folder `path` (checked
  // without leaving a trace there, so that a watcher of the folder is not
  // set off), failed with the reason when not (a file there included),
  // not_found when nothing is there.
  virtual Status check_writable(const std::string& path) = 0;
  // ok when the file at `path` could be renamed over or removed now: its
  // folder takes changes and no other program holds it open against that
  // (Windows). not_found when nothing is there. Only looks.
  virtual Status check_replaceable(const std::string& path) = 0;
  // The path of what `path` leads to once the symbolic links of its last
  // part are followed: `path` itself when it is no link, and where the file
  // would be for a link whose file does not exist yet. failed for a loop.
  virtual Status resolve_link(const std::string& path, std::string* resolved) = 0;
  // What `path` names, for telling whether two paths name one file. Fails
  // only when that cannot be told.
  virtual Status identify(const std::string& path, PathIdentity* identity) = 0;
  // Gives the file at `to` the permission bits and group of the file at
  // `from`, and its owner where this process may set it; they are durable
  // with the next sync on the volume, as names are. not_found when nothing
  // is at `from`.
  virtual Status copy_attributes(const std::string& from, const std::string& to) = 0;
  // Makes the directory entries of the folder holding `path` durable.
  virtual Status sync_parent(const std::string& path) = 0;
  // A name for the volume that holds the folder of `path` (the file itself
  // need not exist): two paths on one volume give the same name. Only looks.
  virtual Status volume_of(const std::string& path, std::string* volume) = 0;
  // Takes the exclusive lock that `path` (created if needed) stands for and
  // keeps it until close(*lock) or the end of the process, whichever comes
  // first. Without `wait`, busy when another process holds it.
  virtual Status lock(const std::string& path, bool wait, FileId* lock) = 0;

  // From here on a request to stop no longer ends the process at once: it
  // is kept for stop_requested(), and every read and every wait (for the
  // run lock, for a file held open) after it fails, so that the run comes
  // to its next check soon. A second request ends the process at once, the
  // cursor shown again.
  virtual void watch_for_stop() = 0;
  // The first request to stop since watch_for_stop(); none before it.
  virtual StopRequest stop_requested() = 0;

  // The local date and time now.
  virtual LocalTime now() = 0;
  // The offset from UTC, in minutes east, of the local time `local` by the
  // system's time zone rules (summer time included): 0 where it cannot be
  // told.
  virtual int utc_offset(const LocalTime& local) = 0;

  // True on Windows, whose conventions some input follows there: a path
  // written in double quotes (as Explorer's "Copy as path" gives it) is the
  // path inside them, since no file name holds a quote, and `/?` asks for
  // the help.
  virtual bool windows_conventions() = 0;
  // `bytes`, a path written in the system's own code page (the ANSI code
  // page on Windows), as this Env takes paths: in UTF-8 on Windows, as they
  // are on POSIX, where a path is bytes.
  virtual std::string path_from_code_page(std::string_view bytes) = 0;

  // True when standard output is a terminal that takes screen control.
  virtual bool console_is_terminal() = 0;
  // Clears the screen; the text position goes to row 1, column 1.
  virtual void console_clear() = 0;
  // Sets the text position, rows and columns counted from 1.
  virtual void console_move_to(int row, int column) = 0;
  virtual void console_show_cursor(bool visible) = 0;
  // Writes to standard output and flushes it. A write that fails is kept
  // for console_output_status(); nothing more is written after it.
  virtual void console_write(std::string_view text) = 0;
  // The first failed or short write of standard output so far (a full disk,
  // a closed pipe), with the system's reason; ok while all got through.
  virtual Status console_output_status() { return Status(); }
  // Closes standard output, after which nothing more is written to it, and
  // returns console_output_status(), or else the failure the close reports
  // (a file system that tells a full disk only then).
  virtual Status console_close_output() { return console_output_status(); }
  // Writes to standard error and flushes it.
  virtual void console_write_error(std::string_view text) = 0;
};

// The Env of the system QUIREL was built for. Lives as long as the process.
Env* default_env();

// The command-line arguments after the program's name, as default_env()
// takes paths: on Windows read from the wide command line, so that any name
// can be given, in UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace quirel

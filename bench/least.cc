// The least a run that replaces the newspaper pair must do, as a second
// reference for the benchmark:
//   bench_least DIR
// Copies DIR/NEWS.BBS to DIR/LEAST.BBS and DIR/NEWS.CLR to DIR/LEAST.CLR in
// 64 KiB blocks, finding every line end of the plain one with memchr (the
// work of keeping the pair in step), starting write-back every 4 MiB; then
// syncs both copies, renames them over the old newspapers and syncs DIR.
// Prints the plain newspaper's line count; exit status 1 on any failure.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t block = 64 * 1024;
constexpr std::size_t writeback_stride = 4 * 1024 * 1024;

bool fail(const std::string& what) {
  std::fprintf(stderr, "bench_least: %s: %s\n", what.c_str(), std::strerror(errno));
  return false;
}

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies `from` to a new `to`, counting lines into *lines when given, and
// leaves it synced.
bool copy_newspaper(const std::string& from, const std::string& to, long long* lines) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(from);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return fail(to);
  std::vector<char> buffer(block);
  std::size_t unsynced = 0;
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(from);
    if (got == 0) break;
    if (lines) {
      const char* p = buffer.data();
      const char* end = p + got;
      while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++*lines;
        p = static_cast<const char*>(nl) + 1;
      }
    }
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(got))) return fail(to);
    unsynced += static_cast<std::size_t>(got);
    if (unsynced >= writeback_stride) {
      sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
      unsynced = 0;
    }
  }
  ::close(in);
  if (::fsync(out) != 0) return fail(to);
  if (::close(out) != 0) return fail(to);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_least DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  long long lines = 0;
  if (!copy_newspaper(dir + "/NEWS.BBS", dir + "/LEAST.BBS", &lines) || !copy_newspaper(dir + "/NEWS.CLR", dir + "/LEAST.CLR", nullptr))
    return 1;
  if (::rename((dir + "/LEAST.BBS").c_str(), (dir + "/NEWS.BBS").c_str()) != 0) return fail("rename"), 1;
  if (::rename((dir + "/LEAST.CLR").c_str(), (dir + "/NEWS.CLR").c_str()) != 0) return fail("rename"), 1;
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0 || ::fsync(d) != 0) return fail(dir), 1;
  ::close(d);
  std::printf("%lld\n", lines);
  return 0;
}

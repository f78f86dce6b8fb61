// A library the benchmark preloads into the programs it times, so that a
// sync costs what it costs on an SD card or a small virtual disk, where each
// is a journal commit of tens of milliseconds:
//   LD_PRELOAD=bench_slow_sync.so QUIREL_BENCH_SYNC_MS=20 QUIREL_BENCH_SYNCS=FILE COMMAND
// Each fsync and fdatasync waits QUIREL_BENCH_SYNC_MS milliseconds (0 when
// unset) before it is made. As the process ends, the number it made is
// appended as a line to FILE, when it made any.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> calls{0};

void wait_like_a_card() {
  ++calls;
  const char* ms = std::getenv("QUIREL_BENCH_SYNC_MS");
  long delay = ms ? std::atol(ms) : 0;
  if (delay <= 0) return;
  timespec pause{delay / 1000, (delay % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

template <class Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void report() {
  const char* path = std::getenv("QUIREL_BENCH_SYNCS");
  long made = calls.load();
  if (!path || made == 0) return;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[32];
  int n = std::snprintf(line, sizeof line, "%ld\n", made);
  if (n > 0 && ::write(fd, line, static_cast<std::size_t>(n)) < 0) {
  }
  ::close(fd);
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  wait_like_a_card();
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  wait_like_a_card();
  return next(fd);
}

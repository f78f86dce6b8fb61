// Runs one command and reports what it cost:
//   bench_measure [--dir DIR] [--out FILE] -- COMMAND [ARGUMENTS...]
// The command runs in DIR with standard input empty and standard output (not
// a terminal) in FILE, /dev/null by default. One line goes to standard
// output: wall seconds, peak resident memory in KiB, bytes read and bytes
// written through read/write calls (from /proc, -1 where unknown), and the
// exit status (128 + signal when killed). The exit status of bench_measure
// is 0 when the command could be run.
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The rchar and wchar counters of a process that has exited but is not yet
// reaped.
void read_io(pid_t pid, long long* read_bytes, long long* written_bytes) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value;
  while (io >> key >> value) {
    if (key == "rchar:") *read_bytes = value;
    if (key == "wchar:") *written_bytes = value;
  }
}

int usage() {
  std::fprintf(stderr, "usage: bench_measure [--dir DIR] [--out FILE] -- COMMAND [ARGUMENTS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  const char* out = "/dev/null";
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return usage();
    if (std::strcmp(argv[i], "--dir") == 0)
      dir = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
    else
      return usage();
  }
  if (i + 1 >= argc) return usage();
  char** command = argv + i + 1;

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench_measure: fork");
    return 1;
  }
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int to = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to < 0 || dup2(in, 0) < 0 || dup2(to, 1) < 0 || (dir && chdir(dir) != 0)) _exit(126);
    execvp(command[0], command);
    _exit(127);
  }
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  auto stop = std::chrono::steady_clock::now();
  long long read_bytes = -1, written_bytes = -1;
  read_io(pid, &read_bytes, &written_bytes);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench_measure: wait4");
      return 1;
    }
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code == 126 || code == 127) {
    std::fprintf(stderr, "bench_measure: cannot run %s\n", command[0]);
    return 1;
  }
  double seconds = std::chrono::duration<double>(stop - start).count();
  std::printf("%.6f %ld %lld %lld %d\n", seconds, usage.ru_maxrss, read_bytes, written_bytes, code);
  return 0;
}

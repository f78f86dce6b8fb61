#include "app/run_log.h"

#include <cstdio>

#include "text/string_helpers.h"

namespace quirel {

RunLog open_run_log(Env* env, const std::string& path) {
  RunLog log{env, path, no_file, ""};
  if (path.empty()) return log;
  Status status = env->open_append(path, &log.file);
  if (!status.ok()) {
    log.file = no_file;
    log.failure = status.about(path).reason;
  }
  return log;
}

void log_line(RunLog* log, std::string_view line) {
  if (!log || log->file == no_file) return;
  const LocalTime t = log->env->now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  std::string text = stamp;
  text.append(printable(line));
  text.append(log->env->windows_conventions() ? "\r\n" : "\n");
  Status status = log->env->write(log->file, text);
  if (status.ok()) return;
  log->failure = status.about(log->path).reason;
  log->env->close(log->file);
  log->file = no_file;
}

void close_run_log(RunLog* log) {
  if (log->file != no_file) {
    // A log on a network share may report a failed write only now.
    Status status = log->env->close(log->file);
    if (!status.ok() && log->failure.empty()) log->failure = status.about(log->path).reason;
    log->file = no_file;
  }
  if (!log->failure.empty()) log->env->console_write_error("Unable to Write Log File: " + log->failure + "\n");
}

}  // namespace quirel

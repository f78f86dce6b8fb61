#include "app/run_log.h"

#include <cstdio>

#include "pair/own_files.h"
#include "text/string_helpers.h"

namespace quirel {

RunLog make_run_log(Env* env, const std::string& path) {
  RunLog log{env, path, no_file, ""};
  if (!path.empty() && names_own_file(path)) log.failure = path + ": is one of QUIREL's own files";
  return log;
}

void keep_log_off_newspapers(RunLog* log, const NewsConfig& config) {
  if (log->path.empty() || !log->failure.empty()) return;
  PathIdentity logged;
  if (!log->env->identify(log->path, &logged).ok()) return;
  for (const std::string& newspaper : {config.plain_path, config.colour_path}) {
    PathIdentity other;
    if (!log->env->identify(newspaper, &other).ok()) continue;
    if ((!logged.file.empty() && logged.file == other.file) || logged.name == other.name) {
      // Its failure is this one.
      if (log->file != no_file) ignore_failure(log->env->close(log->file));
      log->file = no_file;
      log->failure = log->path + ": is a newspaper named in " + config_file_name;
      return;
    }
  }
}

void log_line(RunLog* log, std::string_view line) {
  if (!log || log->path.empty() || !log->failure.empty()) return;
  if (log->file == no_file) {
    Status status = log->env->open_append(log->path, &log->file);
    if (!status.ok()) {
      log->file = no_file;
      log->failure = status.about(log->path).reason;
      return;
    }
  }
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
  ignore_failure(log->env->close(log->file));  // the failed write is the one told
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

/*
 * Carries one RunLog from its making, through the check against the newspapers and the appended
 * lines, to its close. The failure text is the state they share: while it is empty, lines are
 * written, and once it is set, log_line does nothing and the text waits for close_run_log to print
 * it.
 */
#include "app/run_log.h"

#include <cstdio>

#include "pair/own_files.h"
#include "text/string_helpers.h"

namespace quirel {

RunLog make_run_log(Env* env, const std::string& path) {
  RunLog log{env, path, {}, ""};
  if (!path.empty() && names_own_file(path)) log.failure = path + ": is one of QUIREL's own files";
  return log;
}

void keep_log_off_newspapers(RunLog* log, const NewsConfig& config) {
  if (log->path.empty() || !log->failure.empty()) return;
  PathIdentity logged;
  // A log that cannot be identified is left as it is, since there is nothing to compare.
  if (!log->env->identify(log->path, &logged).ok()) return;
  for (const std::string& newspaper : {config.plain_path, config.colour_path}) {
    PathIdentity other;
    if (!log->env->identify(newspaper, &other).ok()) continue;
    // An empty file identity proves nothing, so it never counts as a match; the names are then
    // compared alone.
    if ((!logged.file.empty() && logged.file == other.file) || logged.name == other.name) {
      ignore_failure(log->file.close());  // its failure is this one
      log->failure = log->path + ": is a newspaper named in " + config_file_name;
      return;
    }
  }
}

void log_line(RunLog* log, std::string_view line) {
  // A null log is allowed, as a StatusLine has none by default.
  if (!log || log->path.empty() || !log->failure.empty()) return;
  if (!log->file.is_open()) {
    Status status = File::open_append(log->env, log->path, &log->file);
    if (!status.ok()) {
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
  Status status = log->file.write(text);
  if (status.ok()) return;
  log->failure = status.about(log->path).reason;
  ignore_failure(log->file.close());  // the failed write is the one told
}

void close_run_log(RunLog* log) {
  // A log on a network share may report a failed write only now.
  Status status = log->file.close();
  // An earlier failure is kept, so that the first cause is the one reported.
  if (!status.ok() && log->failure.empty()) log->failure = status.about(log->path).reason;
  if (!log->failure.empty()) log->env->console_write_error("Unable to Write Log File: " + log->failure + "\n");
}

}  // namespace quirel

// The run's own log (quirel --log FILE): every line the run writes when its
// output is no terminal (warnings, messages, the summary, errors) is also
// appended to the log, after the date and time. Each line is one append, so
// that runs at once never mix their lines. A log that cannot be opened or
// written changes nothing the run does, nor its exit status: the run says
// so on standard error once it has ended.
#pragma once

#include <string>
#include <string_view>

#include "config/news_config.h"
#include "platform/env.h"
#include "platform/file.h"

namespace quirel {

struct RunLog {
  Env* env = nullptr;
  std::string path;     // as the sysop wrote it; empty for no log
  File file;            // open from the first line on
  std::string failure;  // the file and the system's reason once a line could not go in
};

// The log at `path` for `env`'s run, opened (made when missing) by its first
// line; with an empty path, no log. A path that names one of QUIREL's own
// files (QUIREL.CFG, QUIREL.CMT, ...) is never opened: the run would read or
// remove its lines.
RunLog make_run_log(Env* env, const std::string& path);

// Lets go of the log when it is one of the newspapers `config` names, which
// its lines would go into (or, on a first run, make as half a pair); the run
// goes on without it.
void keep_log_off_newspapers(RunLog* log, const NewsConfig& config);

// Appends "2026-12-22 10:05:09 " `line` and the system's line end (CR LF on
// Windows) in one write. After a failure the log is let go and the run's
// later lines are left out of it.
void log_line(RunLog* log, std::string_view line);

// Lets go of the log and, when a line could not go into it, says so on
// standard error: "Unable to Write Log File: FILE: reason".
void close_run_log(RunLog* log);

}  // namespace quirel

#include "app/run.h"

#include <optional>

#include "app/banner.h"
#include "app/command_line.h"
#include "app/open_files.h"
#include "app/own_files.h"
#include "app/preview.h"
#include "app/replacement.h"
#include "app/status_line.h"
#include "config/news_config.h"
#include "newspaper/carry_over.h"
#include "newspaper/front_page.h"
#include "app/working_files.h"

namespace quirel {
namespace {

// Where the cursor is left at the end of a run.
constexpr int final_row = 15;

// What to do instead of giving more than one argument.
constexpr std::string_view too_many_hint = "give one article, or none to refresh; see quirel --help";

struct Run {
  Env* env;
  StatusLine status;
  FileId lock = no_file;
  WorkingFiles files;
};

void leave_screen(Run* run, bool cursor_first) {
  if (!run->status.terminal) return;
  if (cursor_first) run->env->console_show_cursor(true);
  run->env->console_move_to(final_row, 1);
  if (!cursor_first) run->env->console_show_cursor(true);
}

void release_lock(Run* run) {
  if (run->lock == no_file) return;
  // The lock file goes while it is still held; a waiting run then takes a
  // fresh one.
  run->env->remove(lock_file_name);
  run->env->close(run->lock);
  run->lock = no_file;
}

// Exit statuses besides 0: an error, and a failure after the commit (the
// article is in the newspaper: the next run completes the replacement).
constexpr int status_error = 1;
constexpr int status_committed = 3;

// The orderly early end: the message with its detail (the file and the
// system's reason, or what to do instead), every stream closed, the working
// copies of this run removed, the cursor shown at row 15.
int fatal_stop(Run* run, Message message, std::string_view detail, bool keep_working_copies = false,
               int status = status_error) {
  show_failure(&run->status, message, detail);
  close_working_files(run->env, &run->files);
  if (!keep_working_copies) {
    if (run->files.new_plain) run->env->remove(working_plain_name);
    if (run->files.new_colour) run->env->remove(working_colour_name);
  }
  release_lock(run);
  leave_screen(run, true);
  return status;
}

Status take_lock(Run* run) {
  Status status = run->env->lock(lock_file_name, false, &run->lock);
  if (status.busy()) {
    show_status(&run->status, Message::waiting_for_other_run);
    status = run->env->lock(lock_file_name, true, &run->lock);
  }
  if (!status.ok()) run->lock = no_file;
  return status.about(lock_file_name);
}

}  // namespace

int run(const std::vector<std::string>& arguments, Env* env) {
  const CommandLine line = parse_command_line(arguments, env->windows_conventions());
  switch (line.action) {
    case CommandLine::Action::help:
      env->console_write(usage_text);
      return 0;
    case CommandLine::Action::version:
      env->console_write(std::string(version_line) + "\n");
      return 0;
    case CommandLine::Action::preview:
      return run_preview(line.preview, env);
    case CommandLine::Action::usage_error:
      if (line.error == UsageError::too_many_parameters) break;
      env->console_write_error(line.message + "\n");
      return 1;
    case CommandLine::Action::run:
      break;
  }

  Run run{env, make_status_line(env), no_file, {}};
  show_banner(env, run.status.terminal);
  if (line.error == UsageError::too_many_parameters) return fatal_stop(&run, Message::too_many_parameters, too_many_hint);

  show_status(&run.status, Message::processing_config);
  NewsConfig config;
  Status error;
  if (!read_config(env, config_file_name, &config, &error))
    return fatal_stop(&run, Message::unable_read_config, error.reason);

  error = take_lock(&run);
  if (!error.ok()) return fatal_stop(&run, Message::unable_create_working, error.reason);
  Recovery recovery = complete_interrupted_replacement(env, &error);
  if (recovery == Recovery::failed) return fatal_stop(&run, Message::unable_replace_newspaper, error.reason, true);
  if (recovery == Recovery::unreadable_marker) return fatal_stop(&run, Message::unable_read_marker, error.reason, true);
  if (recovery == Recovery::completed) show_status(&run.status, Message::completing_replacement);

  show_status(&run.status, Message::preparing_files);
  if (std::optional<Message> failure = open_working_files(env, config, line.article, &run.files, &error))
    return fatal_stop(&run, *failure, error.reason);

  // The newspaper code reads the clock and reports its steps through these.
  const Clock clock = [env] { return env->now(); };
  const Progress progress = [&run](Step step) { show_step(&run.status, step); };
  error = write_front_page(run.files.streams(), config, clock, progress);
  if (!error.ok()) return fatal_stop(&run, Message::unable_read_article, error.about(*line.article).reason);
  error = carry_over_articles(run.files.streams(), config, clock, progress);
  if (!error.ok()) {
    const std::string& failed = run.files.old_plain->failed() ? config.plain_path : config.colour_path;
    return fatal_stop(&run, Message::unable_read_old, error.about(failed).reason);
  }
  if (!finish_working_copies(env, &run.files, &error))
    return fatal_stop(&run, Message::unable_write_newspaper, error.reason);
  close_working_files(env, &run.files);

  show_status(&run.status, Message::deleting_renaming);
  // The working copies stay: they are the new newspapers, and with a commit
  // the next run completes the replacement from them.
  Replacement replaced = replace_newspapers(env, config, &error);
  if (replaced == Replacement::not_made) return fatal_stop(&run, Message::unable_replace_newspaper, error.reason, true);
  if (replaced == Replacement::committed)
    return fatal_stop(&run, Message::replacement_committed, error.reason, true, status_committed);

  show_status(&run.status, Message::all_done);
  release_lock(&run);
  leave_screen(&run, false);
  return 0;
}

}  // namespace quirel

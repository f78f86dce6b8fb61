/*
 * Turns messages into console output and log lines. Most calls end in show, which records the
 * message as the one on show, logs it and then either writes a plain line or overwrites the status
 * row. show_status compares with that record to drop repeats; show_status_about does not.
 */
#include "app/status_line.h"

#include <string>

#include "text/string_helpers.h"

namespace quirel {

StatusLine make_status_line(Env* env) { return StatusLine{env, env->console_is_terminal(), std::nullopt}; }

namespace {

// `logged`: the line goes into the run's log too.
void show(StatusLine* status, Message message, std::string_view detail, bool logged = true) {
  status->shown = message;
  const MessageText& m = message_text(message);
  std::string line(m.text);
  if (!detail.empty()) line += ": " + printable(detail);
  // Logged before the terminal is considered, so the log gets the detail that a terminal's status
  // row leaves out.
  if (logged) log_line(status->log, line);
  if (!status->terminal) {
    line.push_back('\n');
    if (m.error)
      status->env->console_write_error(line);
    else
      status->env->console_write(line);
    return;
  }
  std::string text = m.error ? "\a" : "";
  text.append(m.text);
  // Blanks up to the width cover what a longer message before left on the row.
  if (text.size() < m.width) text.append(m.width - text.size(), ' ');
  status->env->console_move_to(status_row, 1);
  status->env->console_write(text);
}

}  // namespace

void show_status(StatusLine* status, Message message) {
  if (status->shown == message) return;
  show(status, message, {});
}

void show_status_about(StatusLine* status, Message message, std::string_view detail) {
  show(status, message, detail);
}

void show_step(StatusLine* status, Step step) {
  switch (step) {
    case Step::creating_headline:
      return show_status(status, Message::creating_headline);
    case Step::adding_article:
      return show_status(status, Message::adding_article);
    case Step::copying_articles:
      return show_status(status, Message::copying_articles);
  }
}

void show_failure(StatusLine* status, Message message, std::string_view detail) {
  if (detail.empty()) return show_status(status, message);
  std::string line(message_text(message).text);
  line += ": " + printable(detail);
  log_line(status->log, line);
  if (!status->terminal) {
    // This path does not go through show, so it records the message itself.
    status->shown = message;
    status->env->console_write_error(line + "\n");
    return;
  }
  // The line is in the log already, with its detail; logging here would enter the message twice.
  if (status->shown != message) show(status, message, {}, false);
  status->env->console_move_to(detail_row, 1);
  status->env->console_write(printable(detail));
}

}  // namespace quirel

// The status line: one message at a time at row 13 of the screen, each
// covering the one before. When standard output is not a terminal (a
// scheduled event, a pipe) each message is a plain line instead, errors on
// standard error, with no screen-control bytes and no bell. With a run log,
// each message also goes into it as that plain line, on a terminal too.
#pragma once

#include <optional>
#include <string_view>

#include "app/messages.h"
#include "app/run_log.h"
#include "newspaper/progress.h"
#include "platform/env.h"

namespace quirel {

struct StatusLine {
  Env* env = nullptr;
  bool terminal = false;               // screen control, or plain lines
  std::optional<Message> shown;        // the message now on show
  RunLog* log = nullptr;               // where each message also goes; none when null
};

// A status line on `env`'s console.
StatusLine make_status_line(Env* env);

// Shows `message`, unless it is the one already on show: a message that a
// step repeats for every line of a newspaper costs nothing after the first.
void show_status(StatusLine* status, Message message);

// Shows `message` even when it is on show already, as for each article of
// a run that posts several. Without a terminal `detail` (such as the
// article's name) follows it on its line, after ": ", its control bytes
// shown as '?'.
void show_status_about(StatusLine* status, Message message, std::string_view detail);

// Shows the message of a step that the newspaper code begins.
void show_step(StatusLine* status, Step step);

// Shows the error `message` as show_status does, with `detail` (the file and
// the system's reason, or what to do instead): on a terminal at the start of
// detail_row, without the bell; as a plain line "message: detail" on
// standard error. Control bytes of the detail are shown as '?'.
void show_failure(StatusLine* status, Message message, std::string_view detail);

// The screen rows of the status line and of an error's detail.
inline constexpr int status_row = 13;
inline constexpr int detail_row = 14;

}  // namespace quirel

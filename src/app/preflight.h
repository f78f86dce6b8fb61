// The one pre-flight of every command that reads the newspapers: the run,
// --check and --preview each call preflight(), so that what one refuses the
// others refuse too, with the same message.
#pragma once

#include <functional>
#include <string_view>

#include "app/messages.h"
#include "config/news_config.h"
#include "pair/working_files.h"

namespace quirel {

struct PreflightOptions {
  // A replacement waits to be completed: a newspaper whose stage waits is
  // read from its stage, as a run finds the pair once it has completed it.
  bool replacement_pending = false;
  // A repair: one newspaper of the pair without the other is no error.
  bool one_may_be_missing = false;
  // The caller's own step between the checks and the opening of the pair
  // (the run clears its working names and opens its article there): on
  // failure it returns the file and the reason, with its message in
  // *message.
  std::function<Status(Message* message)> before_opening;
};

// Follows each newspaper of `configured` through its symbolic links into
// *resolved (it is read, staged and replaced where the link leads, and the
// link stays a link), checks the two paths against each other and QUIREL's
// own files (a newspaper that is one of them, or both one file, would be
// overwritten by the run itself), then opens the old pair into `files`: one
// that does not exist is absent; one that is no file to read (a folder, a
// device, a FIFO) or cannot be opened, or one of the pair without the
// other, is refused. On failure returns the file and the reason (each
// newspaper named as QUIREL.CFG writes it), with the message as a run shows
// it in *message, and what was opened still in `files`, for the caller to
// close.
Status preflight(Env* env, const NewsConfig& configured, const PreflightOptions& options, NewsConfig* resolved,
                 WorkingFiles* files, Message* message);

// Puts, for each newspaper path of `config`, the path its symbolic links lead
// to. On failure returns the path and the reason.
Status follow_newspaper_links(Env* env, NewsConfig* config);

// `detail`, the file and reason of a failure met with the newspapers of
// `resolved` (as follow_newspaper_links gave them), with each newspaper named
// as `configured` writes it, never by the target of its link.
std::string as_configured(std::string_view detail, const NewsConfig& configured, const NewsConfig& resolved);

}  // namespace quirel

/*
 * Runs the steps that come before the old pair is read, each only if the one before it succeeded:
 * links, path checks, the caller's own step, opening. A failure returns the path with the reason
 * and leaves its message in *message. The steps work on resolved paths, and opening may read a
 * stage instead, while *resolved keeps the newspapers' own places. The reason is put back into the
 * configured names at the end.
 */
#include "app/preflight.h"

#include <utility>

#include "pair/own_files.h"

namespace quirel {
namespace {

// The path and why, with the message to show, for the caller.
Status failed(Message message, const Status& status, Message* shown) {
  *shown = message;
  return status;
}

Status check_newspapers(Env* env, const NewsConfig& config, Message* message) {
  Status checked = check_newspaper_paths(env, config);
  if (checked.is_collision()) return failed(Message::unable_create_working, checked, message);
  if (!checked.ok()) return failed(Message::unable_read_old, checked, message);
  return Status();
}

Status open_old_newspapers(Env* env, const NewsConfig& config, WorkingFiles* files, Message* message,
                           bool one_may_be_missing) {
  Status plain = open_old_newspaper(env, config.plain_path, &files->old_plain, &files->old_plain_size);
  if (!plain.ok() && !plain.is_not_found()) return failed(Message::unable_read_old, plain, message);
  Status colour = open_old_newspaper(env, config.colour_path, &files->old_colour, &files->old_colour_size);
  if (!colour.ok() && !colour.is_not_found()) return failed(Message::unable_read_old, colour, message);
  // Any other failure has returned by now, so when the two differ, one is open and the other
  // missing. Both missing is no error. With the colour newspaper missing, its reason gains ", but
  // ", the plain path and " exists".
  if (plain.is_not_found() != colour.is_not_found() && !one_may_be_missing) {
    const std::string& there = plain.ok() ? config.plain_path : config.colour_path;
    Status missing = plain.ok() ? colour : plain;
    missing.reason += ", but " + there + " exists";
    return failed(Message::old_pair_incomplete, missing, message);
  }
  return Status();
}

// The pair where a run reads it: with a replacement pending, each newspaper
// whose stage still waits is read from it.
NewsConfig as_found(Env* env, const NewsConfig& resolved, bool replacement_pending) {
  // A copy, so that the caller's *resolved never names a stage. When the check for a stage fails
  // for any reason, the newspaper's own path is kept.
  NewsConfig found = resolved;
  if (replacement_pending)
    for (std::string* path : {&found.plain_path, &found.colour_path})
      if (env->exists(*path + stage_suffix).ok()) *path += stage_suffix;
  return found;
}

}  // namespace

Status preflight(Env* env, const NewsConfig& configured, const PreflightOptions& options, NewsConfig* resolved,
                 WorkingFiles* files, Message* message) {
  *resolved = configured;
  Status status = follow_newspaper_links(env, resolved);
  if (!status.ok()) return failed(Message::unable_read_old, status, message);
  status = check_newspapers(env, *resolved, message);
  if (status.ok() && options.before_opening) status = options.before_opening(message);
  if (status.ok())
    status = open_old_newspapers(env, as_found(env, *resolved, options.replacement_pending), files, message,
                                 options.one_may_be_missing);
  status.reason = as_configured(status.reason, configured, *resolved);
  return status;
}

Status follow_newspaper_links(Env* env, NewsConfig* config) {
  for (std::string* path : {&config->plain_path, &config->colour_path}) {
    std::string resolved;
    Status status = env->resolve_link(*path, &resolved);
    // *path is still as configured here, being overwritten only once its link resolves, so this
    // reason needs no as_configured.
    if (!status.ok()) return status.about(*path);
    *path = resolved;
  }
  return Status();
}

// With /srv/a.txt configured as a.txt, "/srv/a.txt: denied" becomes "a.txt: denied", while
// "/srv/a.txt.old" stays as it is.
std::string as_configured(std::string_view detail, const NewsConfig& configured, const NewsConfig& resolved) {
  const std::pair<const std::string*, const std::string*> names[] = {
      {&resolved.plain_path, &configured.plain_path}, {&resolved.colour_path, &configured.colour_path}};
  // A path stands on its own: after a blank or at the start, and before
  // the ": " of its reason, a blank, a comma or the end.
  auto ends_path = [&](std::size_t at) {
    return at == detail.size() || detail[at] == ':' || detail[at] == ' ' || detail[at] == ',' || detail[at] == ';';
  };
  std::string named;
  std::size_t at = 0;
  while (at < detail.size()) {
    bool replaced = false;
    if (at == 0 || detail[at - 1] == ' ') {
      for (auto [from, to] : names) {
        // An empty `from` could match without moving `at`, and the loop would never end.
        if (*from == *to || from->empty() || !detail.substr(at).starts_with(*from) || !ends_path(at + from->size()))
          continue;
        // The new name goes to `named`, which is not searched again, so links that swap the two
        // names still come out right.
        named += *to;
        at += from->size();
        replaced = true;
        break;
      }
    }
    if (!replaced) named += detail[at++];
  }
  return named;
}

}  // namespace quirel

#include "app/replacement.h"

#include <vector>

#include "app/own_files.h"
#include "platform/file_stream.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"

namespace quirel {
namespace {

struct Move {
  std::string working;  // the working copy
  std::string stage;    // its stage beside the target
  std::string target;   // the configured newspaper
};

Status remove_if_there(Env* env, const std::string& path) {
  Status status = env->remove(path);
  return status.not_found() ? Status() : status;
}

// Closes `file` and keeps the first failure.
Status close_keeping(Env* env, FileId file, Status status) {
  Status closed = env->close(file);
  return status.ok() ? closed : status;
}

// Copies `from` to a new file `to`, synced, byte for byte.
Status copy_file(Env* env, const std::string& from, const std::string& to) {
  FileId in = no_file, out = no_file;
  Status status = env->open_read(from, &in);
  if (!status.ok()) return status;
  status = env->create(to, &out);
  if (!status.ok()) return close_keeping(env, in, status);
  FileSource source(env, in);
  Status written;
  status = read_blocks(&source, [&](std::string_view block) {
    written = env->write(out, block);
    return written.ok();
  });
  if (status.ok()) status = written;
  if (status.ok()) status = env->sync(out);
  status = close_keeping(env, out, status);
  status = close_keeping(env, in, status);
  if (!status.ok()) env->remove(to);
  return status;
}

// A failure names the configured newspaper: the stage is only its shadow.
Status stage(Env* env, const Move& move) {
  Status status = remove_if_there(env, move.stage);
  if (!status.ok()) return status.about(move.target);
  if (env->link(move.working, move.stage).ok()) return Status();
  return copy_file(env, move.working, move.stage).about(move.target);
}

Status write_marker(Env* env, const std::vector<Move>& moves) {
  Status status = remove_if_there(env, commit_marker_temp_name);
  if (!status.ok()) return status.about(commit_marker_name);
  FileId file = no_file;
  status = env->create(commit_marker_temp_name, &file);
  if (!status.ok()) return status.about(commit_marker_name);
  {
    TextWriter out(env, file);
    for (const Move& move : moves) {
      out.write(move.stage);
      out.end_line();
      out.write(move.target);
      out.end_line();
    }
    status = out.flush();
  }
  if (status.ok()) status = env->sync(file);
  status = close_keeping(env, file, status);
  if (status.ok()) status = env->rename(commit_marker_temp_name, commit_marker_name);
  if (status.ok()) status = env->sync_parent(commit_marker_name);
  if (!status.ok()) env->remove(commit_marker_temp_name);
  return status.about(commit_marker_name);
}

// Step 3: the renames and the sync of the newspapers' directories. Stages
// already renamed (by an interrupted run) are skipped, so it can be repeated.
Status publish(Env* env, const std::vector<Move>& moves) {
  for (const Move& move : moves) {
    Status there = env->exists(move.stage);
    if (there.not_found()) continue;
    if (!there.ok()) return there.about(move.target);
    Status status = env->rename(move.stage, move.target);
    if (!status.ok()) return status.about(move.target);
  }
  for (const Move& move : moves) {
    Status status = env->sync_parent(move.target);
    if (!status.ok()) return status.about(move.target);
  }
  return Status();
}

// Step 4. Once the pair is in place nothing here can harm it: a working copy
// or a marker left behind is removed by the next run.
Status clean_up(Env* env) {
  // The working copies may be second names of the new newspapers: removing
  // them removes only the name.
  for (const char* name : {working_plain_name, working_colour_name}) {
    Status status = remove_if_there(env, name);
    if (!status.ok()) return status.about(name);
  }
  Status status = remove_if_there(env, commit_marker_name);
  if (status.ok()) status = env->sync_parent(commit_marker_name);
  return status.about(commit_marker_name);
}

// Steps 3 and 4, each tried once more at once when it fails. Returns the
// failure of step 3, when the pair could not be put in place; one of step 4
// goes to *left, and the marker then stays for the next run to finish.
Status finish(Env* env, const std::vector<Move>& moves, Status* left) {
  Status status = publish(env, moves);
  if (!status.ok()) status = publish(env, moves);
  if (!status.ok()) return status;
  *left = clean_up(env);
  if (!left->ok()) *left = clean_up(env);
  return Status();
}

// The marker names each stage and its newspaper, a line each. One that is not
// exactly that (empty, cut short, or changed by hand) is not guessed at.
bool read_marker(Env* env, std::vector<Move>* moves, Status* error) {
  FileId file = no_file;
  Status status = env->open_read(commit_marker_name, &file);
  if (!status.ok()) {
    *error = status.about(commit_marker_name);
    return false;
  }
  TextReader in(env, file);
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 4 && in.read_line(&line)) lines.push_back(line);
  // A last line without its line end was cut short.
  bool whole = lines.size() == 4 && !in.at_end() && !in.read_line(&line);
  status = close_keeping(env, file, in.error());
  if (!status.ok()) {
    *error = status.about(commit_marker_name);
    return false;
  }
  for (std::size_t i = 0; whole && i < 4; i += 2)
    whole = !lines[i + 1].empty() && lines[i] == lines[i + 1] + stage_suffix;
  if (!whole) {
    *error = Status::failed("damaged (not two stages and their newspapers)").about(commit_marker_name);
    return false;
  }
  for (std::size_t i = 0; i < 4; i += 2) moves->push_back(Move{"", lines[i], lines[i + 1]});
  return true;
}

}  // namespace

Replacement replace_newspapers(Env* env, const NewsConfig& config, Status* error) {
  if (config.plain_path.empty() || config.colour_path.empty()) {
    *error = Status::failed("a newspaper path (line 1 or 2) is empty").about(config_file_name);
    return Replacement::not_made;
  }
  std::vector<Move> moves = {
      {working_plain_name, config.plain_path + stage_suffix, config.plain_path},
      {working_colour_name, config.colour_path + stage_suffix, config.colour_path},
  };
  Status status;
  for (const Move& move : moves) {
    status = stage(env, move);
    if (!status.ok()) break;
  }
  for (const Move& move : moves) {
    if (status.ok()) status = env->sync_parent(move.stage).about(move.target);
  }
  if (status.ok()) status = write_marker(env, moves);
  if (!status.ok()) {
    for (const Move& move : moves) env->remove(move.stage);
    *error = status;
    return Replacement::not_made;
  }
  Status left;
  status = finish(env, moves, &left);
  if (!status.ok()) {
    *error = status;
    return Replacement::committed;
  }
  return Replacement::done;
}

Recovery complete_interrupted_replacement(Env* env, Status* error) {
  Status there = env->exists(commit_marker_name);
  if (there.not_found()) return Recovery::none;
  std::vector<Move> moves;
  if (!there.ok()) {
    *error = there.about(commit_marker_name);
    return Recovery::unreadable_marker;
  }
  if (!read_marker(env, &moves, error)) return Recovery::unreadable_marker;
  // A run must not go on while the working copies are still there: they
  // may be second names of the new newspapers.
  Status left;
  Status status = finish(env, moves, &left);
  if (status.ok()) status = left;
  if (!status.ok()) {
    *error = status;
    return Recovery::failed;
  }
  return Recovery::completed;
}

}  // namespace quirel

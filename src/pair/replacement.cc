#include "pair/replacement.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "io/text_reader.h"
#include "io/text_writer.h"
#include "pair/own_files.h"
#include "platform/file_stream.h"

namespace quirel {
namespace {

struct Move {
  std::string working;  // the working copy
  std::string stage;    // its stage beside the target
  std::string target;   // the configured newspaper
};

Status remove_if_there(Env* env, const std::string& path) {
  Status status = env->remove(path);
  return status.is_not_found() ? Status() : status;
}

// Closes `file` and keeps the first failure.
Status close_keeping(File* file, Status status) {
  Status closed = file->close();
  return status.ok() ? closed : status;
}

// Copies `from` to a new file `to`, synced, byte for byte.
Status copy_file(Env* env, const std::string& from, const std::string& to) {
  File in, out;
  Status status = File::open_read(env, from, &in);
  if (!status.ok()) return status;
  status = File::create(env, to, &out);
  if (!status.ok()) return close_keeping(&in, status);
  FileSource source(&in);
  Status written;
  status = read_blocks(&source, [&](std::string_view block) {
    written = out.write(block);
    return written.ok();
  });
  if (status.ok()) status = written;
  if (status.ok()) status = out.sync();
  status = close_keeping(&out, status);
  status = close_keeping(&in, status);
  // The first failure is the one told; a copy left behind is removed
  // before the next one is made.
  if (!status.ok()) ignore_failure(env->remove(to));
  return status;
}

// A failure names the configured newspaper: the stage is only its shadow.
Status stage(Env* env, const Move& move) {
  Status status = remove_if_there(env, move.stage);
  if (!status.ok()) return status.about(move.target);
  if (!env->link(move.working, move.stage).ok()) {
    status = copy_file(env, move.working, move.stage);
    if (!status.ok()) return status.about(move.target);
  }
  // The new newspaper gets the old one's permissions and group, so that a
  // board reading it as another user still can; a first run has none.
  status = env->copy_attributes(move.target, move.stage);
  return status.is_not_found() ? Status() : status.about(move.stage);
}

// What a marker records: the pair's moves, and the article's when one is
// posted from a folder.
struct Commit {
  std::vector<Move> moves;
  std::optional<ArticleMove> article;
};

// Writes the marker under a temporary name, synced, and renames it into
// place: the commit. Everything after it is in finish(), so that once the
// marker has its name nothing of the replacement is undone.
Status write_marker(Env* env, const Commit& commit) {
  Status status = remove_if_there(env, commit_marker_temp_name);
  if (!status.ok()) return status.about(commit_marker_name);
  File file;
  status = File::create(env, commit_marker_temp_name, &file);
  if (!status.ok()) return status.about(commit_marker_name);
  {
    FileSink sink(&file);
    TextWriter out(&sink);
    for (const Move& move : commit.moves) {
      out.write(move.stage);
      out.end_line();
      out.write(move.target);
      out.end_line();
    }
    if (commit.article) {
      out.write(commit.article->from);
      out.end_line();
      out.write(commit.article->to);
      out.end_line();
    }
    status = out.flush();
  }
  if (status.ok()) status = file.sync();
  status = close_keeping(&file, status);
  if (status.ok()) status = env->rename(commit_marker_temp_name, commit_marker_name);
  if (!status.ok()) {
    // Removed again before the next marker is written.
    ignore_failure(env->remove(commit_marker_temp_name));
    return status.about(commit_marker_name);
  }
  return Status();
}

// Whether the files at `a` and `b` hold the same bytes.
Status same_bytes(Env* env, const std::string& a, const std::string& b, bool* same) {
  File files[2];
  Status status = File::open_read(env, a, &files[0]);
  if (status.ok()) status = File::open_read(env, b, &files[1]);
  std::vector<char> blocks[2] = {std::vector<char>(block_size), std::vector<char>(block_size)};
  *same = true;
  while (status.ok() && *same) {
    std::size_t got[2] = {0, 0};
    for (int i = 0; i < 2 && status.ok(); ++i) {
      // Each block is filled, so that reads that end at other places still
      // compare alike.
      for (std::size_t n = 1; status.ok() && n > 0 && got[i] < blocks[i].size(); got[i] += n)
        status = files[i].read(blocks[i].data() + got[i], blocks[i].size() - got[i], &n);
    }
    if (!status.ok()) break;
    *same = got[0] == got[1] && std::equal(blocks[0].begin(), blocks[0].begin() + got[0], blocks[1].begin());
    if (got[0] == 0) break;
  }
  for (File& file : files) status = close_keeping(&file, status);
  return status;
}

// The article copied, synced, to its posted name: first under a temporary
// name beside it, renamed into place once whole, so that a file under the
// posted name is always the whole article; its folder is synced, so that
// the copy is on the disk before the waiting name goes.
Status copy_article(Env* env, const ArticleMove& article) {
  const std::string part = article.to + stage_suffix;
  Status status = remove_if_there(env, part);
  if (status.ok()) status = copy_file(env, article.from, part);
  if (status.ok()) status = env->rename(part, article.to);
  if (!status.ok()) {
    // Removed again before the next copy is made.
    ignore_failure(env->remove(part));
    return status;
  }
  return env->sync_parent(article.to);
}

// The article's move, unless it was made already. Its posted name was free
// when the marker was written, so a file there is the moved article. Its
// waiting name is then gone, or still there for the same file (a disk that
// kept only one end of the rename, or a copy made because the system
// refused the rename): that name is removed, and *removed tells. A file with
// other bytes under the waiting name is a new article of the same name and
// stays for the next posting.
//
// Where the system refuses the rename (the posted folder on another volume
// or reached through another mount, and any other refusal that lasts), the
// article is copied and then removed. What cannot be done that way either is
// left to the sysop, and the reason says what to do: the article is in the
// newspaper, and the marker stays until it is out of the waiting folder, so
// that no run posts it again.
Status move_article(Env* env, const ArticleMove& article, bool* removed) {
  Status moved = env->exists(article.to);
  if (!moved.ok() && !moved.is_not_found()) return moved.about(article.to);
  Status waiting = env->exists(article.from);
  if (waiting.is_not_found()) return Status();
  if (!waiting.ok()) return waiting.about(article.from);
  if (moved.is_not_found()) {
    Status renamed = env->rename(article.from, article.to);
    if (renamed.ok()) return Status();
    Status copied = copy_article(env, article);
    if (!copied.ok())
      return Status::failed("is in the newspaper but can be neither moved to " + article.to + " (" +
                            renamed.reason + ") nor copied there (" + copied.reason +
                            "); move it there yourself, or remove it, and run quirel again")
          .about(article.from);
  } else {
    bool same = false;
    Status status = same_bytes(env, article.from, article.to, &same);
    if (!status.ok() || !same) return status.about(article.from);
  }
  *removed = true;
  Status gone = remove_if_there(env, article.from);
  if (!gone.ok())
    return Status::failed("is in the newspaper and in " + article.to + " but cannot be removed (" + gone.reason +
                          "); remove it yourself and run quirel again")
        .about(article.from);
  return Status();
}

// The folder `path` is in, as written ("" for a bare name, also behind
// "./"). Other spellings of one folder count as two: each is then synced,
// which is only one sync more.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return std::string();
  std::string folder = path.substr(0, slash + 1);
  while (folder.size() >= 2 && folder[0] == '.' && (folder[1] == '/' || folder[1] == '\\')) folder.erase(0, 2);
  return folder;
}

// Syncs the folders of `paths`, each folder once, in the order first named.
Status sync_folders(Env* env, const std::vector<std::string>& paths) {
  std::vector<std::string> synced;
  for (const std::string& path : paths) {
    std::string folder = folder_of(path);
    if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
    synced.push_back(folder);
    Status status = env->sync_parent(path);
    if (!status.ok()) return status.about(path);
  }
  return Status();
}

// Step 3: the renames and the sync of the folders they changed, each folder
// once. Stages already renamed (by an interrupted run) are skipped, so it can
// be repeated. A rename between two folders is one step, made durable at
// both of its ends by the sync of either: the article's posted folder is
// synced, and its waiting folder only when a name was removed there.
//
// Where names are durable as they are renamed (Windows), only the last
// newspaper's rename and the article's move are written through: the earlier
// renames go to the disk with them.
Status publish(Env* env, const Commit& commit) {
  for (std::size_t i = 0; i < commit.moves.size(); ++i) {
    const Move& move = commit.moves[i];
    Status there = env->exists(move.stage);
    if (there.is_not_found()) continue;
    if (!there.ok()) return there.about(move.target);
    Status status = i + 1 < commit.moves.size() ? env->rename_in_order(move.stage, move.target)
                                                : env->rename(move.stage, move.target);
    if (!status.ok()) return status.about(move.target);
  }
  std::vector<std::string> changed;
  for (const Move& move : commit.moves) changed.push_back(move.target);
  if (commit.article) {
    bool removed = false;
    Status status = move_article(env, *commit.article, &removed);
    if (!status.ok()) return status;
    changed.push_back(commit.article->to);
    if (removed) changed.push_back(commit.article->from);
  }
  return sync_folders(env, changed);
}

// Step 4. Once the pair is in place nothing here can harm it: a working copy
// or a marker left behind is removed by the next run. Nothing is synced: a
// marker that a power cut brings back is completed again by the next run,
// which finds the renames done.
Status clean_up(Env* env) {
  // The working copies may be second names of the new newspapers: removing
  // them removes only the name.
  for (const char* name : {working_plain_name, working_colour_name}) {
    Status status = remove_if_there(env, name);
    if (!status.ok()) return status.about(name);
  }
  return remove_if_there(env, commit_marker_name).about(commit_marker_name);
}

// Tries `step` once more at once when it fails.
template <class Step>
Status with_second_try(Step step) {
  Status status = step();
  return status.ok() ? status : step();
}

// What comes after the commit up to the pair in place: the marker's folder
// synced, so that the marker (and the stages beside it) are durable before
// anything is moved (the run that wrote it may have stopped before), then
// step 3, each tried once more at once when it fails. After a failure the
// marker stays for the next run to finish.
Status publish_committed(Env* env, const Commit& commit) {
  Status status =
      with_second_try([&] { return env->sync_parent(commit_marker_name).about(commit_marker_name); });
  if (status.ok()) status = with_second_try([&] { return publish(env, commit); });
  return status;
}

// The marker names each stage and its newspaper, a line each, and after
// them, when an article was posted from a folder, its name and its posted
// name. One that is not exactly that (empty, cut short, or changed by hand)
// is not guessed at. Markers of the pair alone are read as before.
Status read_marker(Env* env, Commit* commit) {
  File file;
  Status status = File::open_read(env, commit_marker_name, &file);
  if (!status.ok()) return status.about(commit_marker_name);
  FileSource source(&file);
  TextReader in(&source);
  std::vector<std::string> lines;
  std::string line;
  // A last line without its line end was cut short.
  bool ended = false;
  while (lines.size() < 7 && in.read_line(&line)) {
    lines.push_back(line);
    ended = !in.at_end();
  }
  bool whole = (lines.size() == 4 || lines.size() == 6) && ended;
  if (whole && lines.size() == 6) whole = !lines[4].empty() && !lines[5].empty();
  status = close_keeping(&file, in.error());
  if (!status.ok()) return status.about(commit_marker_name);
  for (std::size_t i = 0; whole && i < 4; i += 2)
    whole = !lines[i + 1].empty() && lines[i] == lines[i + 1] + stage_suffix;
  if (!whole) return Status::failed("damaged (not two stages and their newspapers)").about(commit_marker_name);
  for (std::size_t i = 0; i < 4; i += 2) commit->moves.push_back(Move{"", lines[i], lines[i + 1]});
  if (lines.size() == 6) commit->article = ArticleMove{lines[4], lines[5], {}};
  return Status();
}

}  // namespace

Status replace_newspapers(Env* env, const NewsConfig& config, const ArticleMove* article, Replacement* made) {
  *made = Replacement::not_made;
  if (config.plain_path.empty() || config.colour_path.empty())
    return Status::failed("a newspaper path (line 1 or 2) is empty").about(config_file_name);
  Commit commit;
  commit.moves = {
      {working_plain_name, config.plain_path + stage_suffix, config.plain_path},
      {working_colour_name, config.colour_path + stage_suffix, config.colour_path},
  };
  if (article) commit.article = *article;
  const std::vector<Move>& moves = commit.moves;
  Status status;
  for (const Move& move : moves) {
    status = stage(env, move);
    if (!status.ok()) break;
  }
  // The stages' names are durable before the marker's: a folder of theirs
  // other than the marker's is synced now, the marker's own once after the
  // commit, for the marker and the stages in it together.
  std::vector<std::string> elsewhere;
  for (const Move& move : moves)
    if (folder_of(move.stage) != folder_of(commit_marker_name)) elsewhere.push_back(move.target);
  if (status.ok()) status = sync_folders(env, elsewhere);
  // A request to stop is taken here at the latest: once the marker is
  // written the replacement runs to its end.
  if (status.ok() && env->stop_requested() != StopRequest::none)
    status = Status::failed("interrupted by a request to stop");
  if (status.ok() && article && article->check_before_commit) status = article->check_before_commit();
  if (status.ok()) status = write_marker(env, commit);
  if (!status.ok()) {
    // The failure told is the first; a stage left behind is removed before
    // the next one is made there.
    for (const Move& move : moves) ignore_failure(env->remove(move.stage));
    return status;
  }
  *made = Replacement::committed;
  status = publish_committed(env, commit);
  if (!status.ok()) return status;
  *made = Replacement::done;
  // The pair is in place. A working copy or the marker left behind is
  // removed by the next run, which completes the marker first, and a post
  // from a folder looks for the marker before each further article.
  ignore_failure(with_second_try([&] { return clean_up(env); }));
  return Status();
}

Status check_commit_marker(Env* env) {
  Status there = env->exists(commit_marker_name);
  if (!there.ok()) return there.about(commit_marker_name);
  Commit commit;
  return read_marker(env, &commit);
}

Status check_completion(Env* env) {
  Status there = env->exists(commit_marker_name);
  if (there.is_not_found()) return Status();
  if (!there.ok()) return there.about(commit_marker_name);
  Commit commit;
  if (Status read = read_marker(env, &commit); !read.ok()) return read;
  for (const Move& move : commit.moves) {
    Status staged = env->exists(move.stage);
    if (staged.is_not_found()) continue;
    if (!staged.ok()) return staged.about(move.target);
    Status status = env->check_replaceable(move.target);
    if (!status.ok() && !status.is_not_found()) return status.about(move.target);
  }
  // The working copies go before the marker does.
  for (const char* name : {working_plain_name, working_colour_name}) {
    Status status = env->check_replaceable(name);
    if (!status.ok() && !status.is_not_found()) return status.about(name);
  }
  if (!commit.article) return Status();
  const ArticleMove& article = *commit.article;
  Status waiting = env->exists(article.from);
  if (waiting.is_not_found()) return Status();
  if (!waiting.ok()) return waiting.about(article.from);
  // The article leaves its folder, by a rename or by a copy and a remove.
  Status status = env->check_replaceable(article.from);
  if (!status.ok() && !status.is_not_found()) return status.about(article.from);
  Status moved = env->exists(article.to);
  if (moved.is_not_found()) {
    // The folder without its last separator, "." for the working directory.
    std::string folder = folder_of(article.to);
    if (folder.size() > 1) folder.pop_back();
    const std::string where = folder.empty() ? std::string(".") : folder;
    status = env->check_writable(where).about(where);
  }
  return status;
}

Status complete_interrupted_replacement(Env* env, Recovery* recovery) {
  *recovery = Recovery::none;
  Status there = env->exists(commit_marker_name);
  if (there.is_not_found()) return Status();
  *recovery = Recovery::unreadable_marker;
  if (!there.ok()) return there.about(commit_marker_name);
  Commit commit;
  Status status = read_marker(env, &commit);
  if (!status.ok()) return status;
  *recovery = Recovery::failed;
  status = publish_committed(env, commit);
  // A run must not go on while the working copies are still there: they
  // may be second names of the new newspapers.
  if (status.ok()) status = with_second_try([&] { return clean_up(env); });
  if (!status.ok()) return status;
  *recovery = Recovery::completed;
  return Status();
}

Status replace_file(Env* env, const std::string& path, const std::function<Status(File*)>& write) {
  std::string target;
  Status status = env->resolve_link(path, &target);
  if (!status.ok()) return status.about(path);
  const std::string staged = target + stage_suffix;
  status = remove_if_there(env, staged);
  if (!status.ok()) return status.about(staged);
  File file;
  status = File::create(env, staged, &file);
  if (!status.ok()) return status.about(path);
  status = write(&file);
  if (status.ok()) status = file.sync();
  status = close_keeping(&file, status);
  if (status.ok()) {
    status = env->copy_attributes(target, staged);
    if (status.is_not_found()) status = Status();
  }
  // The failure told is the first; a stage left behind is removed before
  // the next one is made there.
  if (!status.ok()) {
    ignore_failure(env->remove(staged));
    return status.about(path);
  }
  status = with_second_try([&] { return env->rename(staged, target); });
  if (!status.ok()) {
    ignore_failure(env->remove(staged));
    return status.about(path);
  }
  return env->sync_parent(target).about(path);
}

}  // namespace quirel

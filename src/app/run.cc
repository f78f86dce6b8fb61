#include "app/run.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "app/banner.h"
#include "app/check.h"
#include "app/command_line.h"
#include "app/preflight.h"
#include "app/preview.h"
#include "app/run_log.h"
#include "app/run_summary.h"
#include "app/status_line.h"
#include "config/read_config.h"
#include "newspaper/carry_over.h"
#include "newspaper/front_page.h"
#include "pair/incoming_folder.h"
#include "pair/own_files.h"
#include "newspaper/pair_repair.h"
#include "pair/replacement.h"
#include "pair/web_files.h"
#include "pair/working_files.h"
#include "text/cp437.h"
#include "text/date_stamp.h"

namespace quirel {
namespace {

// Where the cursor is left at the end of a run.
constexpr int final_row = 15;

// What to do instead of giving more than one argument.
constexpr std::string_view too_many_hint = "give one article, or none to refresh; see quirel --help";

struct Run {
  Env* env;
  StatusLine status;
  File lock;
  WorkingFiles files;
  // While articles are posted from a folder: the folder, and how many of
  // them are in the newspaper so far (-1 otherwise).
  std::string incoming;
  int posted = -1;
  // The first article refused so far, with why: what the screen ends on.
  std::string first_refusal;
};

void leave_screen(Run* run, bool cursor_first) {
  if (!run->status.terminal) return;
  if (cursor_first) run->env->console_show_cursor(true);
  run->env->console_move_to(final_row, 1);
  if (!cursor_first) run->env->console_show_cursor(true);
}

void release_lock(Run* run) {
  if (!run->lock.is_open()) return;
  // The lock file goes while it is still held; a waiting run then takes a
  // fresh one. One left behind is taken by the next run as it is; the lock
  // ends with the handle, or with the process.
  ignore_failure(run->env->remove(lock_file_name));
  ignore_failure(run->lock.close());
}

// Exit statuses besides 0: an error, and a failure after the commit (the
// article is in the newspaper: the next run completes the replacement).
constexpr int status_error = 1;
constexpr int status_committed = 3;
// The new newspapers are in place (the article is posted), but the page or
// the feed for the web site could not be written.
constexpr int status_web_files = 4;
// A run stopped on request ends as a shell reports a process ended by
// SIGINT (Ctrl+C) or by SIGTERM.
constexpr int status_interrupted = 130;
constexpr int status_terminated = 143;

bool stop_due(Run* run) { return run->env->stop_requested() != StopRequest::none; }

// Every stream closed and, unless kept, the working copies of this run
// removed; the run's files are then ready for another article.
void drop_working_files(Run* run, bool keep_working_copies) {
  close_working_files(&run->files);
  // Working copies left behind are removed by the next run before it makes
  // its own.
  if (!keep_working_copies) {
    if (run->files.new_plain) ignore_failure(run->env->remove(working_plain_name));
    if (run->files.new_colour) ignore_failure(run->env->remove(working_colour_name));
  }
  run->files = WorkingFiles{};
}

// Why a run ends early: the message to show, and the file and the system's
// reason (or what to do instead) behind it.
struct Failure {
  Message message;
  Status status;
};

// How a run asked to stop ends, whichever step it was at (a read cut short
// by the request fails too): before a commit the newspapers are as they
// were; after it the next run completes the replacement. Told from what the
// run knows (`committed`), never from what happens to be on the disk: a run
// stopped while it waits for the lock may see another run's marker, which
// that run completes itself.
std::string stopped_detail(const Run& run, bool interrupt, bool committed) {
  std::string detail = interrupt ? "interrupted" : "asked to stop";
  if (run.posted < 0)
    return detail + (committed ? "; the next run completes the replacement" : "; the newspapers are as they were");
  detail += " after posting " + std::to_string(run.posted) + (run.posted == 1 ? " article" : " articles");
  if (committed) detail += ", the last one completed by the next run";
  return detail + "; the others wait in " + run.incoming;
}

// The orderly early end: the message with its detail (the file and the
// system's reason, or what to do instead), every stream closed, the working
// copies of this run removed, the cursor shown at row 15.
//
// The message decides the rest: after the commit (and with a replacement
// not made, or a marker that cannot be read) the working copies stay, and a
// committed replacement ends with status 3. A commit stands, as far as the
// run knows, when it says so or found a marker it cannot read. A run asked
// to stop ends as stopped.
int fatal_stop(Run* run, Message message, std::string_view detail) {
  const bool committed = message == Message::replacement_committed || message == Message::unable_read_marker;
  const bool keep_working_copies = committed || message == Message::unable_replace_newspaper;
  int status = message == Message::replacement_committed ? status_committed : status_error;
  std::string stop_detail;
  const StopRequest request = run->env->stop_requested();
  if (request != StopRequest::none) {
    const bool interrupt = request == StopRequest::interrupt;
    stop_detail = stopped_detail(*run, interrupt, committed);
    message = Message::run_stopped;
    detail = stop_detail;
    status = interrupt ? status_interrupted : status_terminated;
  }
  show_failure(&run->status, message, detail);
  drop_working_files(run, request != StopRequest::none ? committed : keep_working_copies);
  release_lock(run);
  leave_screen(run, true);
  return status;
}

int fatal_stop(Run* run, const Failure& failure) { return fatal_stop(run, failure.message, failure.status.reason); }

Status take_lock(Run* run) {
  Status status = File::lock(run->env, lock_file_name, false, &run->lock);
  if (status.is_busy()) {
    show_status(&run->status, Message::waiting_for_other_run);
    status = File::lock(run->env, lock_file_name, true, &run->lock);
  }
  return status.about(lock_file_name);
}

// In a log, what the newspaper now holds; the screen keeps its layout.
void show_summary(Run* run, const PageReport& report) {
  const std::string line = summary_line(report);
  log_line(run->status.log, line);
  if (!run->status.terminal) run->env->console_write(line + "\n");
}

// The run's log, let go of as the run returns, once its status is known:
// whether the log could be written is said last and changes nothing.
struct LogForRun {
  RunLog log;
  ~LogForRun() { close_run_log(&log); }
};

// Says that an article is refused and left waiting ("PATH: why").
void tell_refusal(Run* run, const std::string& detail) {
  if (run->first_refusal.empty()) run->first_refusal = detail;
  show_status_about(&run->status, Message::refused_article_waiting, detail);
}

// The run's five streams, opened after the pre-flight that --check and
// --preview share: the working names cleared and the article opened between
// its checks and the opening of the old pair, then the working copies made.
// `held_article` (from the incoming folder) is read from that handle, which
// stays the caller's. Puts the newspapers where their links lead in *config.
Status open_run_files(Run* run, const NewsConfig& configured, const std::optional<std::string>& article_path,
                      const File* held_article, NewsConfig* config, Message* message, bool repair = false) {
  Env* env = run->env;
  PreflightOptions options;
  options.one_may_be_missing = repair;
  options.before_opening = [&](Message* refused) {
    Status status = clear_working_names(env);
    if (!status.ok()) {
      *refused = Message::unable_create_working;
      return status;
    }
    if (article_path) status = open_new_article(env, *article_path, held_article, &run->files);
    *refused = Message::unable_read_article;
    return status;
  };
  Status error = preflight(env, configured, options, config, &run->files, message);
  if (!error.ok()) return error;
  *message = Message::unable_create_working;
  error = create_working_copies(env, &run->files);
  error.reason = as_configured(error.reason, configured, *config);
  return error;
}

// The streams of the front page: with an edit, the article is no new one
// on top but the edited article's new headline and body, for the carry-over.
PageStreams front_page_streams(PageStreams streams, ArticleEdit* edit) {
  if (!edit) return streams;
  edit->replacement = streams.article;
  streams.article = nullptr;
  return streams;
}

// The new pair written into the working copies and on the disk: the front
// page, the articles carried over, and both copies synced. A post is
// checked against the newest article's date, which the carry-over reads
// anyway. A refresh goes on with a clock that is behind: every article is
// then younger than today, so none is dropped. With `edit`, the article at
// `article_path` is the new headline and body of the article it numbers, or
// with none that article is withdrawn.
Status write_new_pair(Run* run, const NewsConfig& config, const std::optional<std::string>& article_path,
                      PageReport* report, Message* message, ArticleEdit* edit) {
  Env* env = run->env;
  // The newspaper code reads the clock and reports its steps through these.
  const Clock clock = [env] { return env->now(); };
  const Progress progress = [run](Step step) { show_step(&run->status, step); };
  std::optional<LocalTime> clock_behind;
  std::string out_of_step;
  *message = Message::unable_read_article;
  Status error = write_front_page(front_page_streams(run->files.streams(), edit), config, clock, progress, report);
  if (!error.ok()) return error.about(article_path.value_or(""));
  error = carry_over_articles(run->files.streams(), config, clock, progress, report,
                              article_path && !edit ? &clock_behind : nullptr, &out_of_step, edit);
  const bool article_failed = edit && edit->replacement && edit->replacement->failed();
  *message = article_failed ? Message::unable_read_article : Message::unable_read_old;
  if (!error.ok())
    return error.about(article_failed                   ? article_path.value_or("")
                       : run->files.old_plain->failed() ? config.plain_path
                                                        : config.colour_path);
  *message = Message::pair_out_of_step;
  if (!out_of_step.empty()) return Status::failed(out_of_step);
  *message = Message::no_such_article;
  if (edit && !edit->found)
    return Status::failed("article " + std::to_string(edit->number) + " asked for; " + config.plain_path + " holds " +
                          std::to_string(edit->articles) + (edit->articles == 1 ? " article" : " articles"));
  *message = Message::clock_behind;
  if (clock_behind)
    return Status::failed("the clock says " + date_stamp(clock()) + ", the newest article is dated " +
                          date_stamp(*clock_behind));
  *message = Message::unable_write_newspaper;
  return finish_working_copies(&run->files);
}

// The text of the newspaper a repair replaces that the rebuilt one does not
// carry, in a new file beside it ("NEWS.CLR.kept", or "NEWS.CLR.kept2" and
// on when that is taken), named in *path.
Status write_kept_text(Env* env, const NewsConfig& config, const RepairOutcome& repair, std::string* path) {
  const std::string& rebuilt =
      repair.result == RepairOutcome::Result::plain_rebuilt ? config.plain_path : config.colour_path;
  for (int n = 1; n < 100; ++n) {
    *path = rebuilt + ".kept" + (n == 1 ? "" : std::to_string(n));
    Status there = env->exists(*path);
    if (there.ok()) continue;
    if (!there.is_not_found()) return there.about(*path);
    // Written in place, not through a stage: a kill while it is written
    // leaves the old pair, which still holds all of it.
    File file;
    Status status = File::create(env, *path, &file);
    if (status.ok()) status = file.write(repair.kept);
    if (status.ok()) status = file.sync();
    Status closed = file.close();
    if (status.ok()) status = closed;
    if (status.ok()) status = env->sync_parent(*path);
    return status.about(*path);
  }
  return Status::failed(*path + ": too many kept files beside it; move them away");
}

// The repaired pair written into the working copies (see pair_repair.h),
// both synced, and the text kept beside the newspaper it replaces, named
// in *kept_path (configured names). Nothing is written for a pair in step.
Status write_repaired_pair(Run* run, const NewsConfig& configured, const NewsConfig& config, RepairOutcome* repair,
                           std::string* kept_path, Message* message) {
  *message = Message::unable_read_old;
  Status error = repair_pair(run->files.streams(), config, repair);
  if (!error.ok())
    return error.about(run->files.old_plain && run->files.old_plain->failed() ? config.plain_path
                                                                               : config.colour_path);
  *message = Message::pair_not_whole;
  if (repair->result == RepairOutcome::Result::neither_whole)
    return Status::failed(config.plain_path + " and " + config.colour_path +
                          ": neither is whole (each is missing, empty or ends within a line) and neither carries "
                          "the other's text; restore one from a backup");
  if (repair->result == RepairOutcome::Result::in_step) return Status();
  *message = Message::unable_write_newspaper;
  error = finish_working_copies(&run->files);
  if (error.ok() && !repair->kept.empty()) error = write_kept_text(run->env, configured, *repair, kept_path);
  return error;
}

// The new pair put in place, with `move` as part of its commit. The working
// copies stay: they are the new newspapers, and with a commit the next run
// completes the replacement from them. A replacement not made because the
// run was asked to stop leaves nothing of this run behind.
Status put_in_place(Run* run, const NewsConfig& configured, const NewsConfig& config, const ArticleMove* move,
                    Message* message) {
  show_status(&run->status, Message::deleting_renaming);
  Replacement replaced = Replacement::not_made;
  Status error = replace_newspapers(run->env, config, move, &replaced);
  drop_working_files(run, replaced != Replacement::not_made || !stop_due(run));
  *message = replaced == Replacement::committed ? Message::replacement_committed : Message::unable_replace_newspaper;
  error.reason = as_configured(error.reason, configured, config);
  return error;
}

// One article's run, or a refresh without one, once the lock is held and an
// interrupted replacement completed: the new pair built and put in place,
// with `move` as part of its commit. On failure returns the file and the
// reason, with the message to show in *message; the streams are closed and
// the working copies removed unless a commit stands.
Status make_newspapers(Run* run, const NewsConfig& configured, const std::optional<std::string>& article_path,
                       const ArticleMove* move, PageReport* report, Message* message,
                       const File* held_article = nullptr, ArticleEdit* edit = nullptr,
                       RepairOutcome* repair = nullptr, std::string* kept_path = nullptr) {
  show_status(&run->status, Message::preparing_files);
  NewsConfig config;
  Status error = open_run_files(run, configured, article_path, held_article, &config, message, repair != nullptr);
  if (error.ok()) {
    error = repair ? write_repaired_pair(run, configured, config, repair, kept_path, message)
                   : write_new_pair(run, config, article_path, report, message, edit);
    error.reason = as_configured(error.reason, configured, config);
  }
  if (!error.ok() || (repair && repair->result == RepairOutcome::Result::in_step)) {
    drop_working_files(run, false);
    return error;
  }
  close_working_files(&run->files);
  if (stop_due(run)) {
    drop_working_files(run, false);
    *message = Message::run_stopped;
    return Status::failed("");
  }
  return put_in_place(run, configured, config, move, message);
}

// Before anything is touched: the page and the feed must not be a newspaper
// or one of QUIREL's own files.
Status check_web_outputs(Env* env, const NewsConfig& config, const WebOutputs& web) {
  for (const std::string* file : {&web.page, &web.feed}) {
    if (file->empty()) continue;
    Status status = check_web_file(env, config, *file);
    if (!status.ok()) return status;
  }
  return Status();
}

// The page and the feed of --page and --feed, made from the new pair once it
// is in place, so that what the web site shows is what callers see. Ends the
// run after a failure, with status 4: the pair is not touched by it.
std::optional<int> write_web_outputs(Run* run, const NewsConfig& config, const WebOutputs& web) {
  if (web.page.empty() && web.feed.empty()) return std::nullopt;
  Env* env = run->env;
  show_status(&run->status, Message::writing_web_files);
  // Each is written even when the other fails; the first failure is shown.
  Status status;
  if (!web.page.empty()) {
    Rendering page = page_rendering(PreviewConversion::Newspaper::colour, web.title);
    status = write_web_file(env, config.colour_path, &page, web.page);
  }
  if (!web.feed.empty()) {
    Rendering feed = feed_rendering(web.title, web.site, env);
    Status written = write_web_file(env, config.plain_path, &feed, web.feed);
    if (status.ok()) status = written;
  }
  if (status.ok()) return std::nullopt;
  show_failure(&run->status, Message::unable_write_web, status.reason);
  release_lock(run);
  leave_screen(run, true);
  return status_web_files;
}

// What became of one article of a run that posts from a folder: in the
// newspaper, changed while it was read (it waits to settle again), or
// refused (said so).
enum class Outcome { posted, waiting, refused };

// The bytes posted are the bytes moved: the last thing before the commit
// is to make sure the name still leads to the file that was read, and that
// the file has not changed since it settled. Sets *changed, or *unreadable
// to the reason the file could not be looked at again.
std::function<Status()> unchanged_check(Env* env, const std::string& path, const File* article,
                                        const FileFacts& facts, bool* changed, Status* unreadable) {
  return [=]() {
    FileFacts now_facts;
    Status status = article->facts(&now_facts);
    if (status.ok() && !same_article(now_facts, facts)) *changed = true;
    FileFacts named;
    if (status.ok() && !*changed) {
      File again;  // only looked at
      status = File::open_untrusted(env, path, &again, &named);
    }
    if (status.ok() && !*changed && (named.held_for_writing || !same_article(named, facts))) *changed = true;
    if (status.is_not_found()) *changed = true;
    if (*changed) return Status::failed("changed while it was read");
    if (!status.ok()) *unreadable = status.about(path);
    return *unreadable;
  };
}

// Posts the article `look` found at `path`, from the handle `article` that
// the look opened (and this closes), with its move to the posted folder as
// part of the commit. Returns the failure that ends the run, if any, with
// its message in *message.
Status post_one(Run* run, const NewsConfig& config, const FileEntry& entry, const std::string& path,
                const std::string& posted, const ArticleLook& look, File article, Outcome* outcome,
                Message* message) {
  Env* env = run->env;
  *outcome = Outcome::refused;
  // A name that the marker cannot hold as one line, or whose posted name
  // the system cannot even look up, is refused like an unreadable article.
  const PlannedPost plan = plan_posts({{entry, look}}, env->now(), [&](const std::string& name) {
    const std::string candidate = path_in(posted, name, env->windows_conventions());
    return env->exists(candidate).about(candidate);
  })[0];
  if (plan.state == ArticleLook::State::refused) {
    ignore_failure(article.close());  // only read
    tell_refusal(run, path + ": " + plan.reason);
    return Status();
  }
  ArticleMove move;
  move.from = path;
  move.to = path_in(posted, plan.posted_name, env->windows_conventions());
  bool changed = false;
  Status unreadable;
  move.check_before_commit = unchanged_check(env, path, &article, look.facts, &changed, &unreadable);
  PageReport report;
  Status failure = make_newspapers(run, config, path, &move, &report, message, &article);
  ignore_failure(article.close());  // only read
  if (changed) {
    *outcome = Outcome::waiting;
    return Status();
  }
  if (!unreadable.ok()) {
    *message = Message::unable_read_article;
    failure = unreadable;
  }
  if (!failure.ok() && *message == Message::unable_read_article) {
    tell_refusal(run, failure.reason);
    return Status();
  }
  // A failure after the commit leaves the article in the newspaper: the
  // next run completes its move.
  if (!failure.ok() && *message != Message::replacement_committed) return failure;
  *outcome = Outcome::posted;
  if (!failure.ok()) return failure;
  show_status_about(&run->status, Message::article_posted, move.to);
  show_summary(run, report);
  return Status();
}

// Makes sure the posted folder can take the moves before anything is
// posted: in `folder`, on its volume (a move is a rename), made like it
// when missing.
Status prepare_posted_folder(Env* env, const std::string& folder, const std::string& posted) {
  Status status = env->check_writable(folder).about(folder);
  if (status.ok()) status = check_posted_folder(env, folder, posted);
  // A posted folder this run makes has its name synced into incoming before
  // anything is moved into it; one that stood before the run is on the disk
  // as the old newspapers are, and costs no sync.
  bool made = false;
  if (status.ok()) status = env->make_directory_like(posted, folder, &made).about(posted);
  if (status.ok() && made) status = env->sync_parent(posted).about(folder);
  if (status.ok()) status = env->check_writable(posted).about(posted);
  return status;
}

// The articles of one --post-from run, each with what the last look at it
// saw, and whether one was refused (the run then ends with status 1, which
// says that it waits).
struct Posting {
  std::string folder, posted;
  std::vector<FileEntry> articles;
  std::vector<ArticleLook> looks;
  std::int64_t second = 1, settle = 0;
  bool refused = false;
};

std::string article_path(Env* env, const Posting& posting, std::size_t i) {
  return path_in(posting.folder, posting.articles[i].name, env->windows_conventions());
}

// Says what a look at article i found that leaves it waiting.
void tell_look(Run* run, Posting* posting, std::size_t i) {
  const ArticleLook& look = posting->looks[i];
  const std::string path = article_path(run->env, *posting, i);
  if (look.state == ArticleLook::State::empty) show_status_about(&run->status, Message::empty_article_waiting, path);
  if (look.state == ArticleLook::State::refused) {
    posting->refused = true;
    tell_refusal(run, path + ": " + look.reason);
  }
}

// Looks again at every article still being written; with `first`, at every
// article, with no look before it.
void look_again(Run* run, const NewsConfig& config, Posting* posting, bool first = false) {
  const std::vector<std::string> own = own_file_identities(run->env, config);
  if (first) posting->looks.resize(posting->articles.size());
  for (std::size_t i = 0; i < posting->looks.size(); ++i) {
    if (!first && posting->looks[i].state != ArticleLook::State::writing) continue;
    posting->looks[i] = look_at_article(run->env, article_path(run->env, *posting, i), own, posting->settle,
                                        first ? nullptr : &posting->looks[i], nullptr);
    tell_look(run, posting, i);
  }
}

// A replacement whose clean-up failed leaves its marker, and its working
// copies may be second names of the new newspapers: the next article's run
// would empty them. The next run finishes it first.
Status previous_replacement_left(Env* env, Message* message) {
  Status left = env->exists(commit_marker_name);
  if (left.ok()) {
    *message = Message::replacement_committed;
    return Status::failed("the previous article's replacement is to be finished");
  }
  if (left.is_not_found()) return Status();
  *message = Message::unable_replace_newspaper;
  return left.about(commit_marker_name);
}

// Posts article i, whose last look found it ready, once it is looked at
// again with the handle now kept for the post: the newspapers the last post
// replaced are new files, and the article may have changed since it
// settled. One that changed settles anew.
Status post_ready(Run* run, const NewsConfig& config, Posting* posting, std::size_t i, Message* message) {
  Env* env = run->env;
  if (run->posted > 0) {
    if (Status left = previous_replacement_left(env, message); !left.ok()) return left;
  }
  const std::string path = article_path(env, *posting, i);
  File article;
  ArticleLook look = look_at_article(env, path, own_file_identities(env, config), posting->settle, nullptr, &article);
  if (look.state == ArticleLook::State::ready && !same_article(look.facts, posting->looks[i].facts)) {
    ignore_failure(article.close());  // only looked at
    look.state = ArticleLook::State::writing;
  }
  Status failure;
  Outcome outcome = Outcome::waiting;
  if (look.state == ArticleLook::State::ready) {
    show_status_about(&run->status, Message::posting_article, path);
    failure = post_one(run, config, posting->articles[i], path, posting->posted, look, std::move(article), &outcome,
                       message);
    if (outcome == Outcome::posted) ++run->posted;
    if (outcome == Outcome::refused) posting->refused = true;
  }
  // Posted or refused, it is done with for this run.
  posting->looks[i].state = outcome == Outcome::refused  ? ArticleLook::State::refused
                            : outcome == Outcome::posted ? ArticleLook::State::gone
                                                         : look.state;
  if (look.state == ArticleLook::State::writing || (look.state == ArticleLook::State::ready && outcome == Outcome::waiting)) {
    posting->looks[i] = look;
    posting->looks[i].state = ArticleLook::State::writing;
    posting->looks[i].quiet_since = env->file_clock();
  } else if (look.state != ArticleLook::State::ready) {
    posting->looks[i].reason = look.reason;
    tell_look(run, posting, i);
  }
  return failure;
}

// The first failure that ends the run, if any.
Failure post_each_ready(Run* run, const NewsConfig& config, Posting* posting) {
  Failure failure{Message::run_stopped, Status()};
  for (std::size_t i = 0; i < posting->looks.size() && failure.status.ok(); ++i) {
    if (posting->looks[i].state != ArticleLook::State::ready) continue;
    if (stop_due(run)) return Failure{Message::run_stopped, Status::failed("")};
    failure.status = post_ready(run, config, posting, i, &failure.message);
  }
  return failure;
}

bool any_in(const Posting& posting, ArticleLook::State state) {
  return std::any_of(posting.looks.begin(), posting.looks.end(),
                     [state](const ArticleLook& look) { return look.state == state; });
}

// Posts those ready, then waits for those still being written, all of
// them at once, up to settle_wait_limit_seconds, and posts each as it
// settles (a file being written is the newest, so it still ends on top).
Failure post_as_they_settle(Run* run, const NewsConfig& config, Posting* posting) {
  Env* env = run->env;
  Failure failure = post_each_ready(run, config, posting);
  const std::int64_t give_up = env->file_clock() + posting->second * settle_wait_limit_seconds;
  for (;;) {
    if (!failure.status.ok()) return failure;
    if (stop_due(run)) return Failure{Message::run_stopped, Status::failed("")};
    const std::int64_t now = env->file_clock();
    if (!any_in(*posting, ArticleLook::State::writing) || now >= give_up) return failure;
    env->pause(static_cast<int>(std::min<std::int64_t>(
        settle_pause_ms(posting->looks, now, posting->settle, posting->second),
        (give_up - now) * 1000 / posting->second + 1)));
    look_again(run, config, posting);
    failure = post_each_ready(run, config, posting);
  }
}

// The end of a run that posted what had settled: those still being
// written are named, the page and the feed written when anything was
// posted, and the run's last message shown. The screen, where each message
// covers the one before, ends on the first refusal with its file and why,
// as the status 1 tells; a log has every refusal on its own line already.
int end_posting(Run* run, const NewsConfig& config, const WebOutputs& web, const Posting& posting) {
  bool waiting = false;
  for (std::size_t i = 0; i < posting.looks.size(); ++i) {
    if (posting.looks[i].state != ArticleLook::State::writing) continue;
    waiting = true;
    show_status_about(&run->status, Message::article_still_written, article_path(run->env, posting, i));
  }
  if (run->posted > 0)
    if (std::optional<int> failed = write_web_outputs(run, config, web)) return posting.refused ? status_error : *failed;
  release_lock(run);
  // Articles left for a later run say so themselves.
  if (run->posted == 0 && !posting.refused && !waiting)
    show_status(&run->status, Message::nothing_waiting);
  else if (run->posted > 0 && !posting.refused)
    show_status(&run->status, Message::all_done);
  if (posting.refused && run->status.terminal) {
    RunLog* log = std::exchange(run->status.log, nullptr);
    show_failure(&run->status, Message::refused_article_waiting, run->first_refusal);
    run->status.log = log;
  }
  leave_screen(run, posting.refused);
  return posting.refused ? status_error : 0;
}

// Posts every article waiting in `folder`, oldest first, each with a run of
// its own under the lock already held, and each moved into the posted
// folder as part of its run's commit. Only plain files with one name that
// are not QUIREL's own are taken, and only once they have stood unchanged
// for `settle_seconds`. When nothing is to be posted, nothing is touched,
// so that a folder watcher is not set off again.
int post_from(Run* run, const NewsConfig& config, const std::string& folder, int settle_seconds,
              const WebOutputs& web) {
  Env* env = run->env;
  run->incoming = folder;
  run->posted = 0;
  Posting posting;
  posting.folder = folder;
  std::vector<FileEntry> files;
  Status status = env->list_files(folder, &files);
  if (!status.ok()) return fatal_stop(run, Message::unable_use_incoming, status.about(folder).reason);
  posting.articles = waiting_articles(files);
  posting.second = env->file_clock_second();
  posting.settle = posting.second * settle_seconds;
  look_again(run, config, &posting, true);
  if (!any_in(posting, ArticleLook::State::ready) && !any_in(posting, ArticleLook::State::writing))
    return end_posting(run, config, web, posting);
  posting.posted = path_in(folder, posted_folder_name, env->windows_conventions());
  status = prepare_posted_folder(env, folder, posting.posted);
  if (!status.ok()) return fatal_stop(run, Message::unable_use_incoming, status.reason);
  if (Failure failure = post_as_they_settle(run, config, &posting); !failure.status.ok())
    return fatal_stop(run, failure);
  return end_posting(run, config, web, posting);
}

// `detail` with each newspaper that a link leads to named as `config`
// writes it. The links are looked at only for a failure's sake.
std::string named_as_configured(Env* env, const NewsConfig& config, const std::string& detail) {
  NewsConfig resolved = config;
  if (!follow_newspaper_links(env, &resolved).ok()) return detail;
  return as_configured(detail, config, resolved);
}

// The end of a text that goes to standard output alone: 0, or 1 with a
// message when standard output did not take all of it.
int written_out(Env* env, std::string_view what) {
  Status written = env->console_close_output();
  if (written.ok()) return 0;
  env->console_write_error("quirel: writing the " + std::string(what) + " to standard output failed (" +
                           written.reason + ")\n");
  return status_error;
}

// The commands that neither lock nor touch the pair; nothing for a run.
std::optional<int> run_other_command(const CommandLine& line, Env* env) {
  switch (line.action) {
    case CommandLine::Action::help:
      env->console_write(usage_text);
      return written_out(env, "help");
    case CommandLine::Action::version:
      env->console_write(std::string(version_line) + "\n");
      return written_out(env, "version");
    case CommandLine::Action::preview:
      return run_preview(line.preview, env);
    case CommandLine::Action::check:
      return run_check(env, line.incoming);
    case CommandLine::Action::usage_error:
      if (line.error == UsageError::too_many_parameters) break;
      env->console_write_error(line.message + "\n");
      return 1;
    case CommandLine::Action::run:
    case CommandLine::Action::post_from:
      break;
  }
  return std::nullopt;
}

// Reads QUIREL.CFG. On a terminal the message stands while the file is
// read. In a log the configuration's warnings come first, ahead of every
// status message; the screen, whose layout is fixed, does not show them
// (the run's log does). The log takes its first line once it is known to be
// no newspaper.
Status read_run_config(Run* run, const CommandLine& line, NewsConfig* config) {
  Env* env = run->env;
  RunLog* log = run->status.log;
  if (run->status.terminal) {
    run->status.log = nullptr;
    show_status(&run->status, Message::processing_config);
    run->status.log = log;
    run->status.shown.reset();
  }
  std::vector<std::string> warnings;
  Status error =
      read_config(env, config_file_name, config, run->status.terminal && line.log.empty() ? nullptr : &warnings);
  if (error.ok()) keep_log_off_newspapers(log, *config);
  for (const std::string& warning : warnings) {
    log_line(log, warning);
    if (!run->status.terminal) env->console_write_error(warning + "\n");
  }
  show_status(&run->status, Message::processing_config);
  return error;
}

// The lock taken and a replacement an earlier run left completed. One
// found committed is the earlier run's article posted: one that cannot be
// completed yet ends the run as that one ended, with status 3, never as
// "not posted".
Failure lock_and_recover(Run* run, const NewsConfig& config) {
  Env* env = run->env;
  Status error = take_lock(run);
  if (!error.ok()) return Failure{Message::unable_create_working, error};
  Recovery recovery = Recovery::none;
  error = complete_interrupted_replacement(env, &recovery);
  if (recovery == Recovery::failed) {
    show_status(&run->status, Message::completing_replacement);
    error.reason = named_as_configured(env, config, error.reason);
    return Failure{Message::replacement_committed, error};
  }
  if (recovery == Recovery::unreadable_marker) return Failure{Message::unable_read_marker, error};
  if (recovery == Recovery::completed) show_status(&run->status, Message::completing_replacement);
  if (stop_due(run)) return Failure{Message::run_stopped, Status::failed("")};
  return Failure{Message::run_stopped, Status()};
}

// --repair, once the lock is held: the pair made whole and put in place, and
// what was done said.
int repair_newspapers(Run* run, const NewsConfig& config) {
  PageReport report;
  RepairOutcome repair;
  std::string kept;
  Message refused;
  if (Status failed = make_newspapers(run, config, std::nullopt, nullptr, &report, &refused, nullptr, nullptr,
                                      &repair, &kept);
      !failed.ok())
    return fatal_stop(run, Failure{refused, failed});
  const bool plain = repair.result == RepairOutcome::Result::plain_rebuilt;
  std::string line =
      repair.result == RepairOutcome::Result::in_step
          ? config.plain_path + " and " + config.colour_path + " are in step: nothing to repair"
          : (plain ? config.plain_path : config.colour_path) + " rebuilt from " +
                (plain ? config.colour_path : config.plain_path) + ": " + std::to_string(repair.articles) +
                (repair.articles == 1 ? " article, " : " articles, ") + std::to_string(repair.lines) + " lines";
  if (!repair.kept.empty()) line += "; the text it held that the rebuilt one lacks is kept in " + kept;
  log_line(run->status.log, line);
  if (!run->status.terminal) run->env->console_write(line + "\n");
  show_status(&run->status, Message::all_done);
  release_lock(run);
  leave_screen(run, false);
  if (run->status.terminal) run->env->console_write(line + "\n");
  return 0;
}

// A run of one article, a refresh, an article withdrawn or corrected, or
// the colour newspaper recoloured: the pair made and put in place, the page
// and the feed written from it.
int post_article(Run* run, const NewsConfig& config, const CommandLine& line) {
  if (line.edit == CommandLine::Edit::repair) return repair_newspapers(run, config);
  PageReport report;
  Message refused;
  ArticleEdit edit;
  edit.number = line.edit_number;
  edit.recolour = line.edit == CommandLine::Edit::recolour;
  edit.found = edit.recolour;  // a recolour looks for no article
  ArticleEdit* editing = line.edit == CommandLine::Edit::none ? nullptr : &edit;
  if (Status failed = make_newspapers(run, config, line.article, nullptr, &report, &refused, nullptr, editing);
      !failed.ok())
    return fatal_stop(run, Failure{refused, failed});
  if (edit.recolour)
    report.edited = "recoloured";
  else if (editing)
    report.edited = std::string(line.edit == CommandLine::Edit::withdraw ? "withdrawn" : "corrected") + ": article " +
                    std::to_string(edit.number) + ", \"" + cp437::printable_utf8(edit.headline) + "\"";
  show_summary(run, report);
  if (std::optional<int> failed = write_web_outputs(run, config, line.web)) return *failed;
  show_status(&run->status, Message::all_done);
  release_lock(run);
  leave_screen(run, false);
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& arguments, Env* env) {
  const CommandLine line = parse_command_line(arguments, env->windows_conventions());
  if (std::optional<int> done = run_other_command(line, env)) return *done;

  LogForRun log{make_run_log(env, line.log)};
  Run run{env, make_status_line(env), {}, {}, "", -1, ""};
  run.status.log = &log.log;
  // From the banner on, which hides the cursor, a request to stop ends the
  // run at its next step.
  env->watch_for_stop();
  show_banner(env, run.status.terminal);
  if (line.error == UsageError::too_many_parameters) return fatal_stop(&run, Message::too_many_parameters, too_many_hint);

  NewsConfig config;
  Failure failure{Message::unable_read_config, read_run_config(&run, line, &config)};
  if (failure.status.ok()) failure = Failure{Message::unable_write_web, check_web_outputs(env, config, line.web)};
  if (failure.status.ok()) failure = lock_and_recover(&run, config);
  if (!failure.status.ok()) return fatal_stop(&run, failure);
  if (line.action == CommandLine::Action::post_from)
    return post_from(&run, config, line.incoming, line.settle, line.web);
  return post_article(&run, config, line);
}

}  // namespace quirel

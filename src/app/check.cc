#include "app/check.h"

#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/preflight.h"
#include "config/read_config.h"
#include "config/settings.h"
#include "io/text_reader.h"
#include "newspaper/article_date.h"
#include "newspaper/layout.h"
#include "newspaper/pair_reader.h"
#include "newspaper/pair_step.h"
#include "pair/incoming_folder.h"
#include "pair/own_files.h"
#include "pair/replacement.h"
#include "text/cp437.h"
#include "text/date_stamp.h"
#include "text/string_helpers.h"

namespace quirel {
namespace {

constexpr int would_succeed = 0, would_fail = 1, would_warn = 2;

class Report {
 public:
  explicit Report(Env* env) : env_(env) {}
  void line(const std::string& text) { env_->console_write(text + "\n"); }
  void warn(const std::string& text) {
    line(text);
    ++warnings_;
  }
  int warnings() const { return warnings_; }
  // Standard output took a write no more: nothing more is worth reading.
  bool cut_off() const { return !env_->console_output_status().ok(); }
  // The message the run would stop with, as a run in a log gives it.
  int fail(Message message, const std::string& detail) {
    line("Result: a run now would fail");
    env_->console_write_error(std::string(message_text(message).text) + ": " + printable(detail) + "\n");
    return would_fail;
  }

 private:
  Env* env_;
  int warnings_ = 0;
};

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// An article's age in its column: "10 days old", or for a date after today
// (a clock that was ahead when it was posted) "in 3 days".
std::string age_text(long age) {
  const long days = age < 0 ? -age : age;
  const std::string count = std::to_string(days) + (days == 1 ? " day" : " days");
  return age < 0 ? "in " + count : count + " old";
}

void list_settings(Report* report, const NewsConfig& config) {
  report->line(std::string(config_file_name) + ", as read:");
  for (const Setting& setting : settings)
    report->line("  line " + padded(std::to_string(setting.line), 3) + padded(setting.name, 21) +
                 setting_value(setting, config));
}

// Where a newspaper goes, as the replacement will put it there: by a second
// name of the working copy and a rename where the system gives one there
// (asked, not guessed from the volume: FAT and many shares give none), else
// by a synced copy. Fails as the replacement would when its folder is
// missing.
Status describe_place(Report* report, Env* env, const std::string& which, const std::string& path,
                      const std::string& resolved, bool exists, const std::string& here) {
  std::string volume;
  Status status = env->volume_of(resolved, &volume);
  if (!status.ok()) return status.about(path);
  // The stage is made beside the newspaper: its folder must take it.
  std::size_t slash = resolved.find_last_of(env->windows_conventions() ? "/\\" : "/");
  status = env->check_writable(slash == std::string::npos ? std::string(".")
                               : slash == 0                ? resolved.substr(0, 1)
                                                           : resolved.substr(0, slash));
  if (!status.ok()) return status.about(path);
  Status linked = env->probe_link(config_file_name, resolved);
  if (linked.is_not_found()) return linked.about(path);
  std::string where = volume == here ? "on the working directory's volume" : "on another volume than the working directory";
  if (linked.ok())
    where += ": replaced by link and rename";
  else
    where += (volume == here ? ", which refuses a second name (" + printable(linked.reason) + ")" : std::string()) +
             ": replaced by copy and rename";
  report->line("  " + padded(which, 8) + printable(path) + ": " +
               (exists ? "exists" : "does not exist yet; the next run starts it") + "; " + where);
  return Status();
}

struct PairState {
  long plain_lines = 0, colour_lines = 0;
  long first_difference = 0;  // a line number, 0 when in step
  long plain_end_mark = 0, colour_end_mark = 0;
  PairStep step;  // whether a run would refuse the pair as out of step
};

// The first characters of a line that the list reads: enough for a box top
// and its headline.
constexpr std::size_t kept_characters = 256;

// Streams both newspapers in step: every article of the plain one is
// listed as it is met, and the pair compared line by line.
Status read_pair(Report* report, const NewsConfig& config, const LocalTime& today, TextReader* plain,
                 TextReader* colour, PairState* state) {
  report->line("Articles of " + printable(config.plain_path) + " (today " + date_stamp(today) + ", " +
               std::to_string(config.keep_days) + " days kept), numbered from the top:");
  bool dropping = false;
  long articles = 0;
  std::optional<std::string> box_top;  // of the article whose middle line comes next
  PairReader pair(plain, colour);
  while (pair.next()) {
    if (report->cut_off()) break;
    const LinePair& line = pair.pair();
    if (line.plain.present()) ++state->plain_lines;
    if (line.colour.present()) ++state->colour_lines;
    if (line.plain.kind == LineKind::end_mark && state->plain_end_mark == 0) state->plain_end_mark = line.number;
    if (line.colour.kind == LineKind::end_mark && state->colour_end_mark == 0) state->colour_end_mark = line.number;
    if (box_top) {
      std::string_view date = std::string_view(*box_top).substr(box_top->find(layout::date_marker));
      int year, month, day;
      bool readable = parse_article_date(date, &year, &month, &day);
      long age = article_age(date, today);
      if (age > config.keep_days) dropping = true;
      std::string when = readable ? padded(age_text(age), 13) + " " : "date unreadable, counted as today's  ";
      const std::string number = std::to_string(++articles);
      report->line("  " + std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "  " +
                   padded(printable(date_as_written(*box_top)), 11) + when +
                   (dropping ? "dropped  " : "kept     ") + cp437::printable_utf8(headline_of(line.plain.text.substr(0, kept_characters))));
      box_top.reset();
    }
    if (line.plain.starts_article()) box_top = std::string(line.plain.text.substr(0, kept_characters));
    // Whether a run would refuse the pair as out of step, as its carry-over
    // finds it (the carry-over passes the title block alike).
    auto expired = [&](const NewspaperLine& l) {
      return l.starts_article() && article_age(l.text, today) > config.keep_days;
    };
    state->step.take(step_line(line.plain, expired(line.plain)),
                     step_line(line.colour, !line.plain.present() && expired(line.colour)));
    if (!pair.same_text() && state->first_difference == 0) state->first_difference = line.number;
  }
  if (pair.failed()) return pair.error().about(pair.failed_plain() ? config.plain_path : config.colour_path);
  if (articles == 0) report->line("  none");
  return Status();
}

// What waits in the incoming folder and what a post would make of it; the
// failure that would stop a post, if any.
Status describe_incoming(Report* report, Env* env, const NewsConfig& config, const std::string& folder) {
  std::vector<FileEntry> files;
  Status status = env->list_files(folder, &files);
  if (status.ok()) status = env->check_writable(folder);
  if (!status.ok()) return status.about(folder);
  const std::string posted = path_in(folder, posted_folder_name, env->windows_conventions());
  status = check_posted_folder(env, folder, posted);
  if (!status.ok()) return status;
  const std::vector<FileEntry> articles = waiting_articles(files);
  report->line("Incoming: " + printable(folder) + ", " + std::to_string(articles.size()) +
               (articles.size() == 1 ? " article waiting" : " articles waiting") + "; posted to " +
               printable(posted) + (env->exists(posted).ok() ? "" : " (made by the first post)"));
  const std::vector<std::string> own = own_file_identities(env, config);
  std::vector<WaitingFile> waiting;
  for (const FileEntry& article : articles)
    waiting.push_back(
        {article, look_at_article(env, path_in(folder, article.name, env->windows_conventions()), own, 0, nullptr,
                                  nullptr)});
  // What a post would make of them, as the post decides it.
  const std::vector<PlannedPost> plan = plan_posts(waiting, env->now(), [&](const std::string& name) {
    const std::string candidate = path_in(posted, name, env->windows_conventions());
    return env->exists(candidate).about(candidate);
  });
  for (const PlannedPost& post : plan) {
    const std::string path = path_in(folder, post.name, env->windows_conventions());
    if (post.state == ArticleLook::State::refused)
      report->warn("  refused, left waiting: " + printable(path) + ": " + post.reason);
    else if (post.state == ArticleLook::State::writing)
      report->line("  still being written: " + printable(path));
    else if (post.state == ArticleLook::State::empty)
      report->line("  empty, left waiting: " + printable(path));
  }
  return Status();
}

// What a run finds of an interrupted replacement, before it builds
// anything: *pending when one waits. A run completes it first; one that it
// cannot complete now (a newspaper held open, a folder that takes no
// changes) ends it with status 3, one whose marker it cannot read with 1.
std::optional<int> check_pending(Report* report, Env* env, bool* pending) {
  Status marker = check_commit_marker(env);
  if (!marker.ok() && !marker.is_not_found()) return report->fail(Message::unable_read_marker, marker.reason);
  *pending = marker.ok();
  if (*pending) {
    Status blocked = check_completion(env);
    if (!blocked.ok()) return report->fail(Message::replacement_committed, blocked.reason);
  }
  return std::nullopt;
}

// Where each newspaper is, and whether the run's working copies can be made
// in the working directory.
Status describe_places(Report* report, Env* env, const NewsConfig& config, const NewsConfig& resolved,
                       const WorkingFiles& pair) {
  report->line("Newspapers:");
  std::string here;
  Status status = env->volume_of(config_file_name, &here);
  if (status.ok())
    status = describe_place(report, env, "plain", config.plain_path, resolved.plain_path, pair.old_plain != nullptr,
                            here);
  if (status.ok())
    status = describe_place(report, env, "colour", config.colour_path, resolved.colour_path,
                            pair.old_colour != nullptr, here);
  return status;
}

// Lists the articles of the pair and tells whether it is in step. The pair
// is closed after. On failure returns the file and the reason, or where a
// run would find the pair out of step, with the message in *message.
Status describe_pair(Report* report, Env* env, const NewsConfig& config, WorkingFiles* pair, Message* message) {
  PairState state;
  *message = Message::unable_read_old;
  Status status = read_pair(report, config, env->now(), pair->old_plain.get(), pair->old_colour.get(), &state);
  if (!status.ok()) return status;
  close_working_files(pair);
  report->line("Pair: " + printable(config.plain_path) + " " + std::to_string(state.plain_lines) + " lines, " +
               printable(config.colour_path) + " " + std::to_string(state.colour_lines) + " lines");
  if (state.first_difference == 0)
    report->line("  in step: the same text line for line, colours aside");
  else
    report->warn("  out of step from line " + std::to_string(state.first_difference) +
                 ": the two newspapers do not carry the same text there");
  auto mark_at = [](long line, long lines) {
    return line == 0 ? std::string("none") : "line " + std::to_string(line) + " of " + std::to_string(lines);
  };
  report->line("  end mark: " + mark_at(state.plain_end_mark, state.plain_lines) + " in the plain newspaper, " +
               mark_at(state.colour_end_mark, state.colour_lines) + " in the colour one");
  // Where a run would lose articles in carrying the pair over, it refuses.
  if (!state.step.fault()) return Status();
  report->line("  a run refuses this pair, as carrying it over would lose articles: run quirel --repair to "
               "rebuild the damaged newspaper from the whole one, then run quirel --check again");
  *message = Message::pair_out_of_step;
  return Status::failed(out_of_step_detail(*state.step.fault(), printable(config.plain_path),
                                           printable(config.colour_path),
                                           std::max(state.plain_lines, state.colour_lines)));
}

// A pending replacement, or what failed runs left behind. A stage is left
// beside the newspaper where a link leads (`resolved`), as a run makes it.
void describe_leftovers(Report* report, Env* env, const NewsConfig& resolved, bool pending) {
  if (pending) {
    report->warn(std::string("Pending: ") + commit_marker_name +
                 " holds an interrupted replacement; the next run completes it first");
    return;
  }
  report->line("No interrupted replacement pending.");
  std::vector<std::string> names;
  for (const OwnFile& own : own_files)
    if (own.leftover) names.push_back(own.name);
  names.push_back(resolved.plain_path + stage_suffix);
  names.push_back(resolved.colour_path + stage_suffix);
  for (const std::string& name : names)
    if (env->exists(name).ok())
      report->warn("Leftover: " + printable(name) + " from an earlier run that failed; the next run makes it anew");
}

int result_of(Report* report) {
  if (report->warnings() == 0) {
    report->line("Result: a run now would succeed");
    return would_succeed;
  }
  report->line("Result: a run now would succeed, with " + std::to_string(report->warnings()) +
               (report->warnings() == 1 ? " warning" : " warnings"));
  return would_warn;
}

// What the check says, to its result: what a run checks before it builds
// anything, in its order, by the run's own pre-flight, so that the check and
// the run cannot disagree.
int report_check(Env* env, const std::string& incoming) {
  Report report(env);
  NewsConfig config;
  std::vector<std::string> warnings;
  if (Status read = read_config(env, config_file_name, &config, &warnings); !read.ok())
    return report.fail(Message::unable_read_config, read.reason);
  list_settings(&report, config);
  for (const std::string& warning : warnings) report.warn(warning);
  PreflightOptions options;
  if (std::optional<int> failed = check_pending(&report, env, &options.replacement_pending)) return *failed;
  NewsConfig resolved;
  WorkingFiles pair;
  auto fail = [&](Message message, const std::string& detail) {
    close_working_files(&pair);
    return report.fail(message, detail);
  };
  Message refused;
  Status status = preflight(env, config, options, &resolved, &pair, &refused);
  if (!status.ok()) return fail(refused, status.reason);
  status = describe_places(&report, env, config, resolved, pair);
  if (!status.ok()) return fail(Message::unable_replace_newspaper, status.reason);
  // The working copies are made in the working directory.
  status = env->check_writable(".");
  if (!status.ok()) return fail(Message::unable_create_working, status.about(working_plain_name).reason);
  if (pair.old_plain) status = describe_pair(&report, env, config, &pair, &refused);
  if (!status.ok()) return fail(refused, status.reason);
  describe_leftovers(&report, env, resolved, options.replacement_pending);
  if (!incoming.empty()) status = describe_incoming(&report, env, config, incoming);
  if (!status.ok()) return report.fail(Message::unable_use_incoming, status.reason);
  return result_of(&report);
}

}  // namespace

int run_check(Env* env, const std::string& incoming) {
  int result = report_check(env, incoming);
  if (Status written = env->console_close_output(); !written.ok()) {
    env->console_write_error("quirel: writing the check to standard output failed (" + written.reason + ")\n");
    return would_fail;
  }
  return result;
}

}  // namespace quirel

/*
 * Works out which files of a folder can be posted, in what order and under what new name, and
 * moves none of them itself. The identities of QUIREL's own files are gathered first, as every
 * look at an article compares against them. A look opens the file and sorts it into a state; while
 * that is writing, the caller passes the look back in as the earlier one, so that the quiet time
 * carries on, and the pause between looks comes from the same figures. The plan is then made from
 * the listed entries and their looks.
 */
#include "pair/incoming_folder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "config/news_config.h"
#include "pair/own_files.h"

namespace quirel {

bool is_article_name(std::string_view name) {
  constexpr std::string_view extension = ".txt";
  // A file named just ".txt" is no article, and the subtraction below cannot wrap round for a
  // shorter name.
  if (name.size() <= extension.size()) return false;
  std::string_view end = name.substr(name.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

namespace {

// Oldest modification first, the name (byte by byte) breaking ties.
bool posted_before(const FileEntry& a, const FileEntry& b) {
  if (a.modified != b.modified) return a.modified < b.modified;
  return a.name < b.name;
}

}  // namespace

std::vector<FileEntry> waiting_articles(const std::vector<FileEntry>& files) {
  std::vector<FileEntry> articles;
  for (const FileEntry& file : files)
    if (is_article_name(file.name)) articles.push_back(file);
  std::sort(articles.begin(), articles.end(), posted_before);
  return articles;
}

std::string path_in(const std::string& folder, std::string_view name, bool windows) {
  // On Windows "C:/in" keeps '/', while "C:\in", the mixed "C:/in\new" and a bare "in" get '\'.
  bool backslash = windows && !(folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos);
  std::string path = folder;
  // An empty folder gets no separator, as that would turn a relative name into a path from the
  // root.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += backslash ? '\\' : '/';
  path.append(name);
  return path;
}

std::string posted_name(std::string_view name, const LocalTime& when, int attempt) {
  // The last dot counts: A.B.TXT becomes A.B-20261222-1005.TXT. Without a dot the stamp goes at
  // the end.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) dot = name.size();
  // Room for any values: five ints of at most 11 characters, two dashes and the closing zero make
  // 58.
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d", when.year, when.month, when.day, when.hour,
                when.minute);
  std::string result(name.substr(0, dot));
  result += stamp;
  // Appended piece by piece: an optimised GCC 12 warns, wrongly, about
  // "-" + std::to_string(attempt).
  if (attempt > 1) {
    result += '-';
    result += std::to_string(attempt);
  }
  result.append(name.substr(dot));
  return result;
}

bool has_control_byte(std::string_view name) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
  // letters would count as control characters.
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::vector<PlannedPost> plan_posts(const std::vector<WaitingFile>& files, const LocalTime& when,
                                    const std::function<Status(const std::string& posted_name)>& taken) {
  std::vector<const WaitingFile*> articles;
  for (const WaitingFile& file : files)
    if (is_article_name(file.entry.name)) articles.push_back(&file);
  // Sorts pointers into the caller's list, which spares copying the looks; files equal in time and
  // name keep their listed order.
  std::stable_sort(articles.begin(), articles.end(),
                   [](const WaitingFile* a, const WaitingFile* b) { return posted_before(a->entry, b->entry); });
  std::vector<PlannedPost> plan;
  for (const WaitingFile* file : articles) {
    PlannedPost post{file->entry.name, file->look.state, file->look.reason, ""};
    if (post.state == ArticleLook::State::ready && has_control_byte(post.name)) {
      post.state = ArticleLook::State::refused;
      post.reason = "a control character in the name";
    }
    // Runs for ready articles alone and ends with a free name or a refusal. If the plain stamped
    // name is taken, attempt 2 tries the same name with "-2".
    for (int attempt = 1; post.state == ArticleLook::State::ready && post.posted_name.empty(); ++attempt) {
      std::string candidate = posted_name(post.name, when, attempt);
      Status there = taken(candidate);
      // Not found is the answer hoped for, and ok means the name is taken. Any other status has to
      // refuse the article, or the loop would go on trying names that cannot be checked.
      if (there.is_not_found()) {
        post.posted_name = std::move(candidate);
      } else if (!there.ok()) {
        post.state = ArticleLook::State::refused;
        post.reason = there.reason;
      }
    }
    plan.push_back(std::move(post));
  }
  return plan;
}

std::vector<std::string> own_file_identities(Env* env, const NewsConfig& config) {
  std::vector<std::string> paths = {config.plain_path, config.colour_path, config.plain_path + stage_suffix,
                                    config.colour_path + stage_suffix};
  for (const OwnFile& file : own_files) paths.push_back(file.name);
  std::vector<std::string> own;
  for (const std::string& path : paths) {
    PathIdentity identity;
    // An empty identity must stay out of the list, since it would equal that of any waiting file
    // whose identity is empty too.
    if (env->identify(path, &identity).ok() && !identity.file.empty()) own.push_back(identity.file);
  }
  return own;
}

std::string refusal(const FileFacts& facts, const std::vector<std::string>& own) {
  if (facts.kind == FileFacts::Kind::link) return "a symbolic link";
  if (facts.kind == FileFacts::Kind::other) return "not a regular file";
  if (std::find(own.begin(), own.end(), facts.file) != own.end())
    return "one of QUIREL's own files (a newspaper, its stage, the marker or " + std::string(config_file_name) + ")";
  // Asked after the test for own files, so that a second name of the configuration, say, is
  // reported as QUIREL's own file.
  if (facts.names > 1) return "has another name";
  return "";
}

bool same_article(const FileFacts& a, const FileFacts& b) {
  return a.file == b.file && a.size == b.size && a.modified == b.modified;
}

ArticleLook look_at_article(Env* env, const std::string& path, const std::vector<std::string>& own,
                            std::int64_t settle, const ArticleLook* before, File* file) {
  ArticleLook look;
  File opened;
  Status status = File::open_untrusted(env, path, &opened, &look.facts);
  // Read after the facts, so that a write just before the opening does not seem to lie ahead of
  // the clock.
  const std::int64_t now = env->file_clock();
  if (status.is_not_found()) return look;
  if (!status.ok()) {
    look.state = ArticleLook::State::refused;
    look.reason = status.reason;
    return look;
  }
  look.reason = refusal(look.facts, own);
  if (!look.reason.empty()) {
    look.state = ArticleLook::State::refused;
  } else if (look.facts.held_for_writing) {
    // A writer may still change the file, so the quiet time can start no earlier than this look.
    look.state = ArticleLook::State::writing;
    look.quiet_since = now;
  } else {
    // Known unchanged since its modification time, unless an earlier look
    // saw it otherwise, or the time is ahead of the clock.
    look.quiet_since = std::min(look.facts.modified, now);
    // The earlier quiet time carries on only if file, size and modification time are the same and
    // nobody held the file for writing then; otherwise the wait starts again from now.
    if (before && before->state == ArticleLook::State::writing)
      look.quiet_since = same_article(before->facts, look.facts) && !before->facts.held_for_writing
                             ? before->quiet_since
                             : now;
    // With a settle time of 10 and quiet since 100, a look at 109 still finds it writing and one
    // at 110 lets it through. Size is judged only after that, as a file just created may be empty
    // because its writer has not begun.
    if (now - look.quiet_since < settle)
      look.state = ArticleLook::State::writing;
    else
      look.state = look.facts.size == 0 ? ArticleLook::State::empty : ArticleLook::State::ready;
  }
  // Any other is closed here: only looked at.
  if (file && look.state == ArticleLook::State::ready) *file = std::move(opened);
  return look;
}

Status check_posted_folder(Env* env, const std::string& folder, const std::string& posted) {
  // A posted folder that is not there yet is no failure, and there is nothing to compare.
  Status there = env->exists(posted);
  if (there.is_not_found()) return Status();
  if (!there.ok()) return there.about(posted);
  std::string here, volume;
  // Both volumes are asked for by a name inside the folder, as a rename from one into the other
  // would use them. The first failure is kept and skips the later steps.
  Status status = env->volume_of(path_in(folder, posted_folder_name, env->windows_conventions()), &here).about(folder);
  if (status.ok()) status = env->volume_of(path_in(posted, "x", env->windows_conventions()), &volume).about(posted);
  if (status.ok() && here != volume) status = Status::failed("on another volume than " + folder).about(posted);
  return status;
}

int settle_pause_ms(const std::vector<ArticleLook>& looks, std::int64_t now, std::int64_t settle,
                    std::int64_t second) {
  // Starts at one second, so articles that need longer do not lengthen the pause.
  std::int64_t first = second;
  for (const ArticleLook& look : looks)
    if (look.state == ArticleLook::State::writing) first = std::min(first, look.quiet_since + settle - now);
  std::int64_t ms = first * 1000 / second;
  // The division rounds down, so 1 is added to avoid waking just too early: 3 units left at 10
  // units a second give 301 ms. An article already due gives zero or less, which the clamp raises
  // to 100.
  return static_cast<int>(std::clamp<std::int64_t>(ms + 1, 100, 1000));
}

}  // namespace quirel

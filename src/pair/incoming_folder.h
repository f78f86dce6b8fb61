// The folder that articles wait in for `quirel --post-from DIR`, and the
// posted folder inside it that each article moves to as it is posted.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"

namespace quirel {

struct NewsConfig;

inline constexpr const char* posted_folder_name = "posted";

// How long a run waits at most for articles that are still being written.
inline constexpr int settle_wait_limit_seconds = 60;

// True when `name` is an article's: it ends in ".txt" in any case and has
// something before that.
bool is_article_name(std::string_view name);

// The articles among `files`, in the order they are posted: oldest
// modification first, the name (byte by byte) breaking ties, so that the
// newest ends on top of the newspaper.
std::vector<FileEntry> waiting_articles(const std::vector<FileEntry>& files);

// `name` inside `folder`, joined with the system's separator: with
// `windows` '\' unless the folder's path uses only '/', so that
// INCOMING\posted\A.TXT reads as Windows writes it; elsewhere '/'.
std::string path_in(const std::string& folder, std::string_view name, bool windows);

// The name an article gets in the posted folder: its name with the run's
// date and time before the extension, MEETING-20261222-1005.TXT, and from
// the second `attempt` on a number too, MEETING-20261222-1005-2.TXT.
std::string posted_name(std::string_view name, const LocalTime& when, int attempt);

// The files of QUIREL's own that a waiting article must not be (either
// newspaper, where its links lead, each one's stage, the configuration, the
// marker, the working copies, the lock, the spool), as PathIdentity::file
// gives them; those not there are left out.
std::vector<std::string> own_file_identities(Env* env, const NewsConfig& config);

// Why a waiting file with these facts is refused, as the sysop reads it
// after its name; empty when it may be posted. `own` is what
// own_file_identities gave.
std::string refusal(const FileFacts& facts, const std::vector<std::string>& own);

// What a look at one waiting article found.
struct ArticleLook {
  enum class State {
    ready,      // may be posted now
    writing,    // still being written: held open for writing, or changed within the settle time
    empty,      // settled, and empty
    refused,    // never posted: `reason` says why
    gone,       // no longer there
  };
  State state = State::gone;
  std::string reason;
  FileFacts facts;
  // Since when (file clock) it is known not to have changed.
  std::int64_t quiet_since = 0;
};

// Looks at the article at `path` through a handle opened as untrusted input
// (never by its name alone), `settle` file-clock units being the time it
// must have stood unchanged. `before` is an earlier look at it (state
// writing) or null: a file that changed since starts its settle time anew.
// With `file` (an empty File), a ready article's handle is left open there;
// any other look closes what it opened.
ArticleLook look_at_article(Env* env, const std::string& path, const std::vector<std::string>& own,
                            std::int64_t settle, const ArticleLook* before, File* file);

// True when two looks at an article saw the same file with the same bytes
// (size and modification time).
bool same_article(const FileFacts& a, const FileFacts& b);

// Whether the posted folder `posted` of `folder`, when it is there, is a
// folder on the same volume as `folder`, so that a move into it is a
// rename; failed with the path and why when not. Only looks.
Status check_posted_folder(Env* env, const std::string& folder, const std::string& posted);

// How long to wait before looking again at the articles `looks` still being
// written, in milliseconds: until the first could have settled, between a
// tenth of a second and a second.
int settle_pause_ms(const std::vector<ArticleLook>& looks, std::int64_t now, std::int64_t settle,
                    std::int64_t second);

// True when a name holds a byte below 0x20: such a name cannot be written
// as one line of the commit marker.
bool has_control_byte(std::string_view name);

// A waiting file as the run sees it: as the folder listed it, and what the
// last look at it found.
struct WaitingFile {
  FileEntry entry;
  ArticleLook look;
};

// What a run posting from a folder does with one article.
struct PlannedPost {
  std::string name;  // in the incoming folder
  // ready: posted, in the plan's order, under `posted_name`; writing: waited
  // for; empty, refused, gone: left as it is.
  ArticleLook::State state = ArticleLook::State::gone;
  std::string reason;       // when refused: why, as the sysop reads it after the path
  std::string posted_name;  // when ready: its name in the posted folder
};

// Which of `files` are posted and in which order (the articles only, as
// waiting_articles orders them), each in the state its look found, a ready
// one refused when its name holds a control character (the marker could not
// hold it as one line). A ready article is posted under the first of its
// posted names at `when` (posted_name, attempt 1, 2, ...) that `taken`
// reports not_found; a name that `taken` cannot tell about refuses the
// article with the reason it gives.
// Touches nothing but `taken`.
std::vector<PlannedPost> plan_posts(const std::vector<WaitingFile>& files, const LocalTime& when,
                                    const std::function<Status(const std::string& posted_name)>& taken);

}  // namespace quirel

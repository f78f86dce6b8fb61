// Replacing the configured newspapers by the working copies, as a pair and
// safely against a crash at any instant.
//
// 1. Each working copy (synced by its writer) is staged beside its
//    configured newspaper, as "<path>.quirel-new": a second name for the
//    working copy where the file system allows it, else a synced copy. A
//    folder of stages other than the working directory is synced.
// 2. The commit marker QUIREL.CMT is written in the working directory (via a
//    temporary name, synced): once it is renamed into place the replacement
//    is decided. Its directory is synced, which makes the marker and the
//    stages beside it durable together.
//    When the run posts an article from a folder, the marker also names the
//    article and the name it is to have in the posted folder.
// 3. Each stage is renamed over its newspaper (one atomic step each), the
//    article (if any) is moved to its posted name (copied, synced, and
//    removed where the system refuses the move), and the folders of the
//    newspapers and the article's posted folder are synced, each folder once.
// 4. The working copies are removed, then the marker, without a sync: a
//    marker that a power cut brings back finds its renames made.
// With everything in one folder a run makes five syncs: the two working
// copies, the marker, the folder before the renames and after them.
// Each step after the commit is tried once more at once when it fails.
// A run that finds the marker makes it durable and completes steps 3 and 4
// before anything else, so after a crash the pair is either both old (no
// marker) or both new, and an article is either still waiting and not in
// the newspaper, or in it and moved.
#pragma once

#include <functional>
#include <string>

#include "config/news_config.h"
#include "platform/env.h"
#include "platform/file.h"

namespace quirel {

enum class Replacement {
  done,       // both newspapers are the new ones
  not_made,   // failed before the commit: both are as they were, no stage is left
  committed,  // failed after the commit: the marker stays, the next run completes it
              // (or says what the sysop must do first)
};

// The move of a posted article out of the folder where it waited. `to` must
// name no file yet: a file found there is taken for the move already made.
struct ArticleMove {
  std::string from, to;
  // When set, called last before the commit: a failure leaves the
  // replacement not made.
  std::function<Status()> check_before_commit;
};

// Replaces both newspapers by the closed, synced working copies and, with
// `article`, moves the article as part of the same commit. *made tells how
// far it came (done when ok); a failure returns the reason. The working
// copies stay in every case. A marker that got its name counts as the
// commit, even when its folder could not be synced after it.
Status replace_newspapers(Env* env, const NewsConfig& config, const ArticleMove* article, Replacement* made);

enum class Recovery {
  none,               // no marker: nothing was interrupted
  completed,          // the interrupted replacement is done
  failed,             // it cannot be completed now, its clean-up included; the marker stays
  unreadable_marker,  // the marker cannot be read (damaged, cut short); it stays
};

// Completes a replacement that a run committed but did not finish. *recovery
// tells what was found and done (none or completed when ok); a failure
// returns the reason.
Status complete_interrupted_replacement(Env* env, Recovery* recovery);

// Puts a new file at `path` the way each newspaper is put in place, so that
// a reader of `path` finds the old file or the new one, whole, at every
// moment: `write` fills a new file beside it, "<path>.quirel-new", which is
// synced, given the old file's permissions and group, and renamed over it
// (a file held open by another program is waited for, then the rename is
// tried once more); the folder is then synced. A symbolic link at `path`
// stays: the file it leads to is replaced. On failure the reason is
// returned, the file at `path` is as it was and the new one is gone.
Status replace_file(Env* env, const std::string& path, const std::function<Status(File*)>& write);

// Whether a commit marker waits, without touching anything: not_found when
// none is there, ok when it is whole (the next run completes it), failed
// with the reason when it cannot be read.
Status check_commit_marker(Env* env);

// What would keep a run from completing a waiting replacement now (a
// newspaper held open, a folder that takes no changes), found without
// changing anything: ok when nothing would or no marker waits, else the
// file and the reason.
Status check_completion(Env* env);

}  // namespace quirel

// Replacing the configured newspapers by the working copies, as a pair and
// safely against a crash at any instant.
//
// 1. Each working copy is staged beside its configured newspaper, as
//    "<path>.quirel-new": a second name for the working copy where the file
//    system allows it, else a synced copy. Their directories are synced.
// 2. The commit marker QUIREL.CMT is written in the working directory (via a
//    temporary name, synced): from here on the replacement is decided.
// 3. Each stage is renamed over its newspaper (one atomic step each), and
//    the newspapers' directories are synced.
// 4. The working copies are removed, then the marker.
// A run that finds the marker completes steps 3 and 4 before anything else,
// so after a crash the pair is either both old (no marker) or both new.
#pragma once

#include <string>

#include "config/news_config.h"
#include "platform/env.h"

namespace quirel {

// Replaces both newspapers by the closed, synced working copies. False, with
// the reason in *error, on any failure. A failure before the marker leaves
// the newspapers and the working copies as they were and removes the stages;
// one after it leaves the marker for the next run to complete.
bool replace_newspapers(Env* env, const NewsConfig& config, Status* error);

enum class Recovery { none, completed, failed };

// Completes a replacement that a run committed but did not finish. `none`
// when no marker is there; `failed`, with the reason in *error, when it
// cannot be completed, its clean-up included (the marker stays).
Recovery complete_interrupted_replacement(Env* env, Status* error);

}  // namespace quirel

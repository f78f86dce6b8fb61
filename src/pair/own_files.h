// The files that QUIREL itself keeps, and which paths collide with them.
#pragma once

#include <string_view>

#include "platform/env.h"

namespace quirel {

// The configuration, in the working directory.
inline constexpr const char* config_file_name = "QUIREL.CFG";
// The working copies, the new newspapers until they replace the old ones.
inline constexpr const char* working_plain_name = "TEMP.BBS";
inline constexpr const char* working_colour_name = "TEMP.CLR";
// Held while a run works, so that only one run at a time works in a
// directory.
inline constexpr const char* lock_file_name = "QUIREL.LCK";
// The commit marker of a replacement, and the name it is written under
// before it counts.
inline constexpr const char* commit_marker_name = "QUIREL.CMT";
inline constexpr const char* commit_marker_temp_name = "QUIREL.CM~";
// A working copy staged beside its newspaper is "<newspaper>.quirel-new".
inline constexpr const char* stage_suffix = ".quirel-new";
// An article read from a pipe, copied while the run reads it.
inline constexpr const char* article_spool_name = "QUIREL.ART";

// One of QUIREL's own files in the working directory.
struct OwnFile {
  const char* name;
  // There while a run works (the configuration, the lock): a newspaper must
  // not be another name of the file either.
  bool standing;
  // Left behind only by a run that failed before its commit, and made anew
  // by the next run: --check names one that it finds.
  bool leftover;
};

// Every one of them: each site that asks whether a path is QUIREL's own
// walks this list.
inline constexpr OwnFile own_files[] = {
    {config_file_name, true, false},       {lock_file_name, true, false},
    {working_plain_name, false, true},     {working_colour_name, false, true},
    {commit_marker_name, false, false},    {commit_marker_temp_name, false, true},
    {article_spool_name, false, false},
};

// True when the last part of `path` names one of own_files or ends in the
// stage suffix, in any case and as Windows reads a name (trailing dots and
// blanks dropped). Such a path cannot be a newspaper: the run would
// overwrite or remove it.
bool names_own_file(std::string_view path);

struct NewsConfig;

// Checks that the two newspapers, each one's stage beside it and QUIREL's
// own files are all different files: by what their names lead to (the same
// file under two names, one name written two ways), not by how they are
// written. A collision, with the newspaper's path and why, when two are
// one; failed when that cannot be told.
Status check_newspaper_paths(Env* env, const NewsConfig& config);

}  // namespace quirel

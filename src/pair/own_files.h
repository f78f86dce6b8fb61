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

// True when the last part of `path` names one of QUIREL's own files (the
// configuration, the working copies, the lock, the commit marker, the
// article spool) or ends in the stage suffix, in any case. Such a path
// cannot be a newspaper: the run would overwrite or remove it.
bool names_own_file(std::string_view path);

struct NewsConfig;

// Checks that the two newspapers, each one's stage beside it and QUIREL's
// own files are all different files: by what their names lead to (the same
// file under two names, one name written two ways), not by how they are
// written. A collision, with the newspaper's path and why, when two are
// one; failed when that cannot be told.
Status check_newspaper_paths(Env* env, const NewsConfig& config);

}  // namespace quirel

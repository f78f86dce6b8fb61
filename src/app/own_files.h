// The files that QUIREL itself keeps in the working directory.
#pragma once

#include <string_view>

namespace quirel {

// Held while a run works, so that only one run at a time works in a
// directory.
inline constexpr const char* lock_file_name = "QUIREL.LCK";

// True when the last part of `path` names one of QUIREL's own files (the
// configuration, the working copies, the lock, the commit marker), in any
// case. Such a path cannot be a newspaper: the run would overwrite or
// remove it.
bool names_own_file(std::string_view path);

}  // namespace quirel

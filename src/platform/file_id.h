// The handle of a file that an Env opened.
#pragma once

namespace quirel {

// An open file of an Env; only meaningful to the Env that opened it.
using FileId = int;
inline constexpr FileId no_file = -1;

}  // namespace quirel

// Reading QUIREL.CFG in the working directory into a NewsConfig.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/news_config.h"
#include "io/byte_stream.h"
#include "platform/env.h"

namespace quirel {

// Reads the settings from `path`, one whole line each, in the order of
// settings.h: the plain path, the colour path, the clear-screen flag, the
// end-mark flag, the background and foreground of box, headline, date line
// and body, and the days to keep. The paths are given as `env` takes them: as written when
// the two path lines are UTF-8 holding a multi-byte character, else taken
// from the system's code page. On Windows a path line in double quotes is
// the path inside them. A flag is on when its line is exactly Y or y. Lines
// missing at the end leave texts empty, flags off, colours at default_colour
// and keep_days 0; a UTF-8 byte-order mark at the start is dropped. Fails,
// with the reason ("QUIREL.CFG: ..."), when the file cannot be
// opened or read, and when it is saved in UTF-16, a newspaper path is empty
// or missing, or the days line is there but holds no number (the reason
// names the line: "QUIREL.CFG line 13: ..."). With `warnings`, the lines
// that are probably mistakes (config_warnings.h) are put there, each
// beginning with `path` ("QUIREL.CFG line 3: ..."); they change nothing of
// what is read.
Status read_config(Env* env, const std::string& path, NewsConfig* config,
                   std::vector<std::string>* warnings = nullptr);

// The same from the bytes of `source`, the paths as written but for the
// quotes, with the path rules of Windows when `windows_conventions` (as the
// Env of the run tells); `name` is the file's name, which the reason of a
// failure begins with. Fails, with the reason, when reading them fails or
// the settings are refused. Warnings begin with "line N: ".
Status read_config(ByteSource* source, std::string_view name, bool windows_conventions, NewsConfig* config,
                   std::vector<std::string>* warnings = nullptr);

}  // namespace quirel

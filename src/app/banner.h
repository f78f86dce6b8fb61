// The banner at the top of the screen.
#pragma once

#include <string_view>

#include "platform/env.h"

namespace quirel {

// The version line, also printed by --version. QUIREL_VERSION is the CMake
// project's version.
inline constexpr std::string_view version_line = "QUIREL - Version " QUIREL_VERSION;

// On a terminal: clears the screen, hides the cursor and writes the banner
// from row 4 to row 10. Otherwise writes its lines as plain lines.
void show_banner(Env* env, bool terminal);

}  // namespace quirel

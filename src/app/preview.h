// quirel --preview: a newspaper shown on the sysop's UTF-8 terminal as a
// caller's PC terminal shows it.
#pragma once

#include <string>
#include <string_view>

#include "app/command_line.h"
#include "newspaper/preview_conversion.h"
#include "platform/env.h"

namespace quirel {

// quirel --preview [--plain] [--html | --atom] [--title TEXT] [--site URL]
// [--output FILE]: writes the colour newspaper (with --plain the plain one)
// at the path QUIREL.CFG names to standard output through
// PreviewConversion, or with --html as the page of html_page.h, or with
// --atom the plain newspaper as the feed of atom_feed.h. With --output the
// same goes into FILE, put in place by replace_file, under the run lock;
// nothing else is opened for writing. Otherwise it takes no lock. Shows no
// banner. Returns 0; or 1, with a message on standard error, when
// QUIREL.CFG cannot be read, the newspaper is missing or cannot be read, the
// run would refuse the pair (with the run's message, before anything is
// written), standard output did not take all of it, or FILE cannot be
// written (it is then as it was) or is a newspaper or one of QUIREL's own
// files.
int run_preview(const PreviewOptions& options, Env* env);

}  // namespace quirel

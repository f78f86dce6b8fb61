// QUIREL's own colours in a line of an old colour newspaper, rewritten with
// today's settings, so that a changed colour scheme reaches the back issues:
// the line comes out as a run with `config` would write it for the same
// article, keeping the article's own text and sequences and the box's
// stamps as the colour newspaper carries them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/news_config.h"
#include "newspaper/pair_reader.h"

namespace quirel {

// The colour line of `pair`, whose bytes as written are `colour_line` (the
// whole line, without line end), with `config`'s colours: a box's three
// lines are written anew around their text; a body line and the coloured
// line that ends a body get `config`'s body colours in place of the two
// colour sequences QUIREL put first (ESC "[4" digit "m" ESC "[3" digit "m"),
// and what follows them is kept as written. None for a line that carries
// no colours of QUIREL's (the title block, empty lines, the end mark), or
// whose colour line is not of the plain line's kind or not in QUIREL's
// shape: it is carried as written.
std::optional<std::string> recoloured_line(const LinePair& pair, std::string_view colour_line,
                                           const NewsConfig& config);

}  // namespace quirel

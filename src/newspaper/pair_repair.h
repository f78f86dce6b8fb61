// Making a pair whole again: one newspaper missing, empty, cut short or
// otherwise apart from the other is rebuilt, line for line, from the one
// that is whole, as a run with today's settings writes those lines, with the
// stamps the whole one carries. The plain newspaper is the reference where
// the two differ otherwise. Both are read whole into memory.
#pragma once

#include <string>
#include <string_view>

#include "config/news_config.h"
#include "io/status.h"
#include "newspaper/page_streams.h"

namespace quirel {

struct RepairOutcome {
  enum class Result { in_step, plain_rebuilt, colour_rebuilt, neither_whole };
  Result result = Result::in_step;
  int articles = 0;  // box tops of the repaired pair
  long lines = 0;    // lines of the rebuilt newspaper
  // The lines of the replaced newspaper, as written, whose text the rebuilt
  // one does not carry, each ending in CR LF; empty when none.
  std::string kept;
};

// The colour line a run writes for the plain line `plain`, of the kind
// `kind` gives (see pair_reader.h), with `config`'s colours
// (layout::colour_line); `old_colour` is the colour newspaper's line at the
// same place (empty for none): a body line whose text it carries keeps its
// own sequences. A headline line holds a headline of `headline_size`
// characters, as box_headline finds it.
enum class RebuiltKind { as_is, clear_screen, box_top, headline, box_bottom, spacing, body, end_mark };
std::string colour_line_for(RebuiltKind kind, std::string_view plain, const NewsConfig& config,
                            std::string_view old_colour = {}, std::size_t headline_size = 0);

// Reads the old newspapers of `files` (either may be absent), and writes to
// the new ones the reference as it is and the other rebuilt from it. With
// neither_whole or in_step nothing is written. A newspaper is whole when it
// holds a line and ends in a line end or the end mark.
Status repair_pair(const PageStreams& files, const NewsConfig& config, RepairOutcome* outcome);

}  // namespace quirel

// The front page: what a run puts at the top of both new newspapers. The
// title block comes first; with an article, its headline box and its body.
#pragma once

#include "app/status_line.h"
#include "config/news_config.h"
#include "newspaper/working_files.h"

namespace quirel {

// The title block, then, when `article_given`, the headline box and the body.
// The clock is read from `env` for the box's stamps. False when reading the
// article failed (as distinct from its end); what was written is then
// incomplete.
bool write_front_page(WorkingFiles* files, const NewsConfig& config, bool article_given, Env* env,
                      StatusLine* status);

// The optional clear-screen line, the title line and two empty lines.
void write_title_block(WorkingFiles* files, const NewsConfig& config);

// The three lines of the box around the article's first line (its first 35
// characters), with the date and time, taken anew for each file.
void write_headline_box(WorkingFiles* files, const NewsConfig& config, Env* env, StatusLine* status);

// The rest of the article, one newspaper line for each non-empty read of up
// to 79 characters, then the two spacing lines. A line with the shape of a
// box top (is_box_top) is written with its first blank as
// layout::no_break_space; every other byte is written as read.
void write_body(WorkingFiles* files, const NewsConfig& config, StatusLine* status);

}  // namespace quirel

// The front page: what a run puts at the top of both new newspapers. The
// title block comes first; with an article, its headline box and its body.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/news_config.h"
#include "io/status.h"
#include "newspaper/page_report.h"
#include "newspaper/page_streams.h"
#include "newspaper/progress.h"

namespace quirel {

// The title block, then, when `files` has an article, the headline box and
// the body. The box's stamps come from `clock`. Returns the failure of a read
// of the article (as distinct from its end); what was written is then
// incomplete. With `report`, notes the new article and its headline there.
Status write_front_page(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                        const Progress& progress, PageReport* report = nullptr);

// The optional clear-screen line, the title line and two empty lines.
void write_title_block(const PageStreams& files, const NewsConfig& config);

// The three lines of the box around the article's first line (its first 35
// characters), with the date and time, taken anew for each file. The
// headline as the box holds it goes to *headline when given.
void write_headline_box(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                        const Progress& progress, std::string* headline = nullptr);

// The same box around the article's first line, with the stamps of an
// article posted before: `colour_stamps` and `plain_stamps` are what its box
// tops carried from "  Date: " on, as written.
void write_headline_box(const PageStreams& files, const NewsConfig& config, std::string_view colour_stamps,
                        std::string_view plain_stamps, const Progress& progress, std::string* headline = nullptr);

// The rest of the article, one newspaper line for each non-empty read of up
// to 79 characters, then the two spacing lines. A line with the shape of a
// box top (is_box_top) is written with its first blank as
// layout::no_break_space; every other byte is written as read.
void write_body(const PageStreams& files, const NewsConfig& config, const Progress& progress);

}  // namespace quirel

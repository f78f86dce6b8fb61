// Carrying the older articles over from the old newspapers into the new ones,
// below the front page, with expiry and the end mark.
#pragma once

#include <optional>
#include <string>

#include "config/news_config.h"
#include "io/status.h"
#include "newspaper/page_report.h"
#include "newspaper/page_streams.h"
#include "newspaper/progress.h"

namespace quirel {

// Skips the old title block, then copies the old newspapers line pair by line
// pair until either ends, or until a box top whose article is more than
// `keep_days` old by `clock` (read at each box top): that article and
// everything below it are dropped, and the end mark is written there when
// `end_mark_flag` is on. A first run (both old newspapers absent) writes the
// end mark when the flag is on. Lines are streamed, never held whole.
// Returns the failure of a read of an old newspaper; what was written is
// then incomplete. With `report`, counts the articles carried over there and
// notes the date of the first one dropped.
// With `clock_behind` (a run that posts an article), the newest article (the
// first box top) is checked against the clock: dated more than one day after
// today, it stops the carry-over there, with its date in *clock_behind, as
// the new article would carry a date older than the articles below it.
// An old pair out of step (newspaper/pair_step.h) is refused before the
// carry-over would drop more than empty lines and an end mark, or copy an
// article's start into one newspaper only: the detail, naming the files of
// `config` and the line, goes to *out_of_step, or without it is the failure.
// What was written is then incomplete.
Status carry_over_articles(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                           const Progress& progress, PageReport* report = nullptr,
                           std::optional<LocalTime>* clock_behind = nullptr, std::string* out_of_step = nullptr);

// The end mark, to the colour and then the plain newspaper; no line end.
void write_end_mark(const PageStreams& files);

}  // namespace quirel

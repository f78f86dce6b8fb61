// Carrying the older articles over from the old newspapers into the new ones,
// below the front page, with expiry and the end mark.
#pragma once

#include "app/status_line.h"
#include "config/news_config.h"
#include "newspaper/working_files.h"

namespace quirel {

// Skips the old title block, then copies the old newspapers line pair by line
// pair until either ends, or until a box top whose article is more than
// `keep_days` old: that article and everything below it are dropped, and the
// end mark is written there when `end_mark_flag` is on. A first run (both old
// newspapers absent) writes the end mark when the flag is on. Lines are
// streamed, never held whole. False when reading an old newspaper failed;
// what was written is then incomplete.
bool carry_over_articles(WorkingFiles* files, const NewsConfig& config, Env* env, StatusLine* status);

// The end mark, to the colour and then the plain newspaper; no line end.
void write_end_mark(WorkingFiles* files);

}  // namespace quirel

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

// An article of the old newspapers to take out (withdraw) or to give a new
// headline and body (correct) as the carry-over passes it, by its number
// from the top as --check lists them (1 the newest). Its lines go from its
// box top to the next box top, or to an end mark or the end of the
// newspapers. A corrected article keeps its place and the stamps its box
// tops carry; its box and body are written as a new article's are, from
// `replacement`. An article below the expiry point goes with the others.
struct ArticleEdit {
  int number = 0;
  TextReader* replacement = nullptr;  // correct: the new headline and body; withdraw: none
  bool found = false;                 // set once the article was met (or dropped with the expired ones)
  int articles = 0;                   // when not found: the articles the old newspaper holds
  std::string headline;               // the withdrawn article's headline, or the corrected one's new one
  // recolour: no article taken out or put right (number 0), but QUIREL's own
  // colours of every line carried rewritten with the configuration's
  // (recolour.h); the plain newspaper is carried as it stands.
  bool recolour = false;
};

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
// With `edit`, the article it numbers is taken out or put right on the way
// (see ArticleEdit).
Status carry_over_articles(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                           const Progress& progress, PageReport* report = nullptr,
                           std::optional<LocalTime>* clock_behind = nullptr, std::string* out_of_step = nullptr,
                           ArticleEdit* edit = nullptr);

// The end mark, to the colour and then the plain newspaper; no line end.
void write_end_mark(const PageStreams& files);

}  // namespace quirel

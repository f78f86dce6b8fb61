#include "newspaper/carry_over.h"

#include <string_view>

#include "newspaper/article_date.h"
#include "newspaper/layout.h"
#include "newspaper/pair_reader.h"

namespace quirel {
namespace {

// True when the box top is that of an article older than the days to keep.
bool expired(std::string_view box_top, const NewsConfig& config, const Clock& clock) {
  return article_age(box_top, clock()) > config.keep_days;
}

}  // namespace

void write_end_mark(const PageStreams& files) {
  files.new_colour->write(layout::end_mark_prefix);
  files.new_colour->write(std::string_view(&layout::end_mark, 1));
  files.new_plain->write(std::string_view(&layout::end_mark, 1));
}

Status carry_over_articles(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                           const Progress& progress, PageReport* report, std::optional<LocalTime>* clock_behind) {
  if (!files.old_plain || !files.old_colour) {
    if (!files.old_plain && !files.old_colour && config.end_mark_flag) write_end_mark(files);
    return Status();
  }
  PairReader old(files.old_plain, files.old_colour);
  old.skip_title_block();
  if (old.failed()) return old.error();

  TextWriter* new_plain = files.new_plain;
  TextWriter* new_colour = files.new_colour;
  bool copying = false;
  // A post stops at the newest article when the clock is behind its date:
  // the runs of lines stop at its box top to look at it, and at one that
  // has expired.
  bool newest_seen = clock_behind == nullptr;
  auto stop_at = [&](std::string_view box_top) { return !newest_seen || expired(box_top, config, clock); };
  while (!old.at_end()) {
    if (!copying) {
      progress(Step::copying_articles);
      copying = true;
    }
    long articles = 0;
    old.copy_run(new_plain, new_colour, stop_at, &articles);
    if (report) report->carried_articles += static_cast<int>(articles);
    // A newspaper that cannot be written takes no more copying.
    if (new_plain->failed() || new_colour->failed()) break;
    if (!old.next()) {
      if (old.failed()) return old.error();
      break;
    }
    const NewspaperLine& plain = old.pair().plain;
    if (plain.starts_article() && !newest_seen) {
      newest_seen = true;
      *clock_behind = date_ahead_of(plain.text, clock());
      if (*clock_behind) return Status();
    }
    if (plain.starts_article() && expired(plain.text, config, clock)) {
      if (report) {
        report->dropped = true;
        report->first_dropped_date = plain.date;
      }
      if (config.end_mark_flag) write_end_mark(files);
      break;
    }
    if (report && plain.starts_article()) ++report->carried_articles;
    // Where one newspaper has ended, the other's line is still copied.
    old.copy(new_plain, new_colour);
    if (old.failed()) return old.error();
    // A newspaper that cannot be written takes no more copying.
    if (new_plain->failed() || new_colour->failed()) break;
  }
  return Status();
}

}  // namespace quirel

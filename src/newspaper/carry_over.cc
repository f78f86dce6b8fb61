#include "newspaper/carry_over.h"

#include <string_view>

#include "newspaper/article_date.h"
#include "newspaper/front_page.h"
#include "newspaper/layout.h"
#include "newspaper/pair_reader.h"
#include "newspaper/pair_step.h"
#include "newspaper/recolour.h"

namespace quirel {
namespace {

// Tells whether a box top is that of an article older than the days to
// keep. The articles of one day follow each other, so the answer for the
// last date read is kept: a date is read only up to the blank after it,
// and nothing after that blank changes what it says.
class Expiry {
 public:
  Expiry(const NewsConfig& config, const Clock& clock) : config_(config), clock_(clock) {}

  bool operator()(std::string_view box_top) {
    const LocalTime today = clock_();
    const std::string_view date = date_part(box_top);
    if (date.empty() || date != last_date_ || today.year != today_.year || today.month != today_.month ||
        today.day != today_.day) {
      last_date_.assign(date);
      today_ = today;
      expired_ = article_age(box_top, today) > config_.keep_days;
    }
    return expired_;
  }

 private:
  // From the date marker up to the first blank after the date, or empty.
  static std::string_view date_part(std::string_view box_top) {
    const std::size_t marker = box_top.find(layout::date_marker);
    if (marker == std::string_view::npos) return std::string_view();
    std::size_t at = box_top.find_first_not_of(" \t", marker + layout::date_marker.size());
    if (at == std::string_view::npos) return std::string_view();
    at = box_top.find_first_of(" \t", at);
    return box_top.substr(marker, at == std::string_view::npos ? std::string_view::npos : at - marker + 1);
  }

  const NewsConfig& config_;
  const Clock& clock_;
  std::string last_date_;
  LocalTime today_{};
  bool expired_ = false;
};

// The refusal of a pair out of step, once `old` has shown the line pair
// where the two part: for an end, the rest of the newspaper that goes on is
// counted for the detail. With `out_of_step` the detail goes there and the
// result is ok; without, it is the failure.
Status refuse(PairReader* old, const PairStep& step, const NewsConfig& config, std::string* out_of_step) {
  const OutOfStep& fault = *step.fault();
  long longer_lines = 0;
  if (fault.kind == OutOfStep::Kind::ends) {
    old->skip();
    while (old->next()) old->skip();
    if (old->failed()) return old->error();
    longer_lines = old->pair().number;
  }
  const std::string detail = out_of_step_detail(fault, config.plain_path, config.colour_path, longer_lines);
  if (!out_of_step) return Status::failed(detail);
  *out_of_step = detail;
  return Status();
}

// Where the carry-over stops at the expiry point before the article to
// edit: whether the old newspaper holds it below, counting the box tops
// from the line pair `old` shows on.
Status count_to_edit(PairReader* old, int seen, ArticleEdit* edit) {
  int articles = seen;
  do {
    articles += old->pair().plain.starts_article();
    old->skip();
  } while (articles < edit->number && old->next());
  if (old->failed()) return old->error();
  edit->found = articles >= edit->number;
  if (!edit->found) edit->articles = articles;
  return Status();
}

// Copies the line pair `old` shows, with its colour line recoloured when
// `recolour` says so and QUIREL's colours are found on it.
void copy_line_pair(PairReader* old, TextWriter* plain, TextWriter* colour, const NewsConfig& config, bool recolour) {
  const std::optional<std::string_view> as_written = recolour ? old->colour_as_written() : std::nullopt;
  const std::optional<std::string> line = as_written ? recoloured_line(old->pair(), *as_written, config) : std::nullopt;
  if (line)
    old->copy_with_colour(plain, colour, *line);
  else
    old->copy(plain, colour);
}

}  // namespace

void write_end_mark(const PageStreams& files) {
  files.new_colour->write(layout::end_mark_prefix);
  files.new_colour->write(std::string_view(&layout::end_mark, 1));
  files.new_plain->write(std::string_view(&layout::end_mark, 1));
}

Status carry_over_articles(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                           const Progress& progress, PageReport* report, std::optional<LocalTime>* clock_behind,
                           std::string* out_of_step, ArticleEdit* edit) {
  if (!files.old_plain || !files.old_colour) {
    if (!files.old_plain && !files.old_colour && config.end_mark_flag) write_end_mark(files);
    return Status();
  }
  PairReader old(files.old_plain, files.old_colour);
  Expiry expired(config, clock);
  PairStep step;
  long plain_title = 0, colour_title = 0;
  old.skip_title_block(&plain_title, &colour_title);
  if (old.failed()) return old.error();
  step.take_title(plain_title, colour_title);

  TextWriter* new_plain = files.new_plain;
  TextWriter* new_colour = files.new_colour;
  bool copying = false;
  // Runs of lines are copied whole while their box tops stand at the same
  // lines in both; from one that does not, line pair by line pair.
  // A recolour writes every colour line anew.
  bool runs = !(edit && edit->recolour);
  // A post stops at the newest article when the clock is behind its date:
  // the runs of lines stop at its box top to look at it, and at one that
  // has expired.
  bool newest_seen = clock_behind == nullptr;
  // With an edit, the runs stop at the box top of the article it numbers
  // too; `seen` counts the box tops gone by, `in_run` those of a run.
  int seen = 0, in_run = 0;
  bool skipping = false;  // the lines of the article edited are left out
  auto stop_at = [&](std::string_view box_top) {
    if (!newest_seen || expired(box_top)) return true;
    if (edit && !edit->found && seen + in_run + 1 == edit->number) return true;
    ++in_run;
    return false;
  };
  while (!old.at_end()) {
    if (!copying) {
      progress(Step::copying_articles);
      copying = true;
    }
    if (runs && !skipping) {
      long articles = 0;
      bool apart = false;
      in_run = 0;
      step.take_in_step(old.copy_run(new_plain, new_colour, stop_at, &articles, &apart));
      runs = !apart;
      seen += static_cast<int>(articles);
      if (report) report->carried_articles += static_cast<int>(articles);
    }
    // A newspaper that cannot be written takes no more copying.
    if (new_plain->failed() || new_colour->failed()) return Status();
    if (!old.next()) {
      if (old.failed()) return old.error();
      step.take(StepLine(), StepLine());
      break;
    }
    const NewspaperLine& plain = old.pair().plain;
    const NewspaperLine& colour = old.pair().colour;
    const bool plain_expired = plain.starts_article() && expired(plain.text);
    // Where the plain newspaper has ended, the colour one's box top is the
    // expiry point.
    const bool colour_expired = !plain.present() && colour.starts_article() && expired(colour.text);
    step.take(step_line(plain, plain_expired), step_line(colour, colour_expired));
    if (step.fault()) return refuse(&old, step, config, out_of_step);
    if (plain.starts_article() && !newest_seen) {
      newest_seen = true;
      *clock_behind = date_ahead_of(plain.text, clock());
      if (*clock_behind) return Status();
    }
    if (plain_expired || colour_expired) {
      if (report) {
        report->dropped = true;
        report->first_dropped_date = plain_expired ? plain.date : colour.date;
      }
      if (config.end_mark_flag) write_end_mark(files);
      // The article to edit may be among those dropped.
      if (edit && !edit->found) return count_to_edit(&old, seen, edit);
      return Status();
    }
    // The article edited ends at the next box top or an end mark.
    if (skipping && (plain.starts_article() || plain.kind == LineKind::end_mark)) skipping = false;
    if (edit && !edit->found && plain.starts_article() && seen + 1 == edit->number) {
      edit->found = true;
      skipping = true;
      if (edit->replacement) {
        const std::size_t plain_at = plain.text.find(layout::date_marker) - 2;
        const std::size_t colour_at = colour.text.find(layout::date_marker);
        const std::string plain_stamps(plain.text.substr(plain_at));
        const std::string colour_stamps =
            colour.starts_article() ? std::string(colour.text.substr(colour_at - 2)) : plain_stamps;
        const PageStreams corrected{edit->replacement, new_plain, new_colour, nullptr, nullptr};
        write_headline_box(corrected, config, colour_stamps, plain_stamps, progress, &edit->headline);
        if (edit->replacement->failed()) return edit->replacement->error();
        write_body(corrected, config, progress);
        if (edit->replacement->failed()) return edit->replacement->error();
        if (report) ++report->carried_articles;
      }
    }
    if (plain.starts_article()) ++seen;
    if (skipping) {
      if (!edit->replacement && plain.kind == LineKind::headline && edit->headline.empty())
        edit->headline = plain.headline;
      old.skip();
      continue;
    }
    if (report && plain.starts_article()) ++report->carried_articles;
    // Where one newspaper has ended, the other's line is still copied.
    copy_line_pair(&old, new_plain, new_colour, config, edit && edit->recolour);
    if (old.failed()) return old.error();
    // A newspaper that cannot be written takes no more copying.
    if (new_plain->failed() || new_colour->failed()) return Status();
  }
  // The rest of the newspaper that goes on is not carried: no loss only when
  // it holds no more than empty lines and the end mark, down to its expiry
  // point.
  while (!step.done()) {
    if (!old.next()) {
      if (old.failed()) return old.error();
      step.take(StepLine(), StepLine());
      break;
    }
    const NewspaperLine& rest = old.pair().plain.present() ? old.pair().plain : old.pair().colour;
    const bool rest_expired = rest.starts_article() && expired(rest.text);
    step.take(step_line(old.pair().plain, rest_expired), step_line(old.pair().colour, rest_expired));
    if (!step.done()) old.skip();
  }
  if (step.fault()) return refuse(&old, step, config, out_of_step);
  if (edit && !edit->found) edit->articles = seen;
  return Status();
}

}  // namespace quirel

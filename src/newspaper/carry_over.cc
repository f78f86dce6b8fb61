#include "newspaper/carry_over.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "newspaper/article_date.h"
#include "newspaper/layout.h"

namespace quirel {
namespace {

bool read_failed(const PageStreams& files) { return files.old_plain->failed() || files.old_colour->failed(); }

Status read_error(const PageStreams& files) {
  return files.old_plain->failed() ? files.old_plain->error() : files.old_colour->error();
}

// Skips the title block as the old newspapers have it: the clear-screen line
// only when the plain one begins with it, then the title line and its two
// empty lines. The colour newspaper gives up as many lines as the plain one.
void skip_title_block(const PageStreams& files) {
  TextReader* plain = files.old_plain;
  TextReader* colour = files.old_colour;
  std::string_view first;
  int lines = 1 + layout::title_spacing_lines;
  if (plain->start_line(&first) && first == layout::plain_clear_screen) ++lines;
  for (int i = 0; i < lines; ++i) {
    if (!plain->at_end()) plain->skip_line();
    if (!colour->at_end()) colour->skip_line();
  }
}

// True when the box top is that of an article older than the days to keep.
bool expired(std::string_view box_top, const NewsConfig& config, const Clock& clock) {
  return article_age(box_top, clock()) > config.keep_days;
}

// The date of a box top as its line writes it: what follows "Date: " up to
// the next blank.
std::string date_as_written(std::string_view box_top) {
  std::size_t at = box_top.find(layout::date_marker);
  if (at == std::string_view::npos) return std::string();
  std::string_view rest = box_top.substr(at + layout::date_marker.size());
  return std::string(rest.substr(0, rest.find(' ')));
}

// The box tops that runs of lines pass, where the articles begin. A run
// stops at one the carry-over must look at on its own: the newest article's
// when a post checks the clock against it, and one that has expired.
struct BoxTops {
  const NewsConfig& config;
  const Clock& clock;
  bool stop_at_first;                // the newest article's is still to come
  std::vector<const char*> passed;   // where those the run went by begin
};

// Copies, as runs of bytes, the line pairs already read that the carry-over
// would copy unchanged one by one: both lines end in CR LF as written, and the
// plain one is no box top to stop at. Stops where either newspaper has no such
// line in view; the line-by-line copy takes over there. Returns the number of
// articles begun in the run.
int copy_line_runs(const PageStreams& files, BoxTops* tops) {
  tops->passed.clear();
  const TextReader::LineMark article_start{layout::box_indent, layout::top_left, [tops](std::string_view line) {
                                             if (!is_box_top(line)) return false;
                                             if (tops->stop_at_first || expired(line, tops->config, tops->clock))
                                               return true;
                                             tops->passed.push_back(line.data());
                                             return false;
                                           }};
  // The colour newspaper's lines are the longer: what it has in view is
  // mostly what limits a run, and the plain one is then counted only once.
  std::size_t plain_lines = 0, colour_lines = 0;
  std::string_view colour = files.old_colour->read_ahead_lines(SIZE_MAX, nullptr, &colour_lines);
  if (colour_lines == 0) return 0;
  std::string_view plain = files.old_plain->read_ahead_lines(colour_lines, &article_start, &plain_lines);
  if (plain_lines == 0) return 0;
  if (plain_lines < colour_lines)
    colour = files.old_colour->read_ahead_lines(plain_lines, nullptr, &colour_lines);
  int articles = 0;
  for (const char* top : tops->passed) articles += top < plain.data() + plain.size();
  files.new_plain->write_raw(plain);
  files.new_colour->write_raw(colour);
  files.old_plain->skip_read(plain.size());
  files.old_colour->skip_read(colour.size());
  return articles;
}

}  // namespace

void write_end_mark(const PageStreams& files) {
  files.new_colour->write(layout::end_mark_prefix);
  files.new_colour->write(std::string_view(&layout::end_mark, 1));
  files.new_plain->write(std::string_view(&layout::end_mark, 1));
}

Status carry_over_articles(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                           const Progress& progress, PageReport* report, std::optional<LocalTime>* clock_behind) {
  TextReader* old_plain = files.old_plain;
  TextReader* old_colour = files.old_colour;
  if (!old_plain || !old_colour) {
    if (!old_plain && !old_colour && config.end_mark_flag) write_end_mark(files);
    return Status();
  }
  skip_title_block(files);
  if (read_failed(files)) return read_error(files);

  TextWriter* new_plain = files.new_plain;
  TextWriter* new_colour = files.new_colour;
  bool copying = false;
  bool newest_seen = false;
  BoxTops tops{config, clock, clock_behind != nullptr, {}};
  while (!old_plain->at_end() && !old_colour->at_end()) {
    if (!copying) {
      progress(Step::copying_articles);
      copying = true;
    }
    int articles = copy_line_runs(files, &tops);
    if (report) report->carried_articles += articles;
    // A newspaper that cannot be written takes no more copying.
    if (new_plain->failed() || new_colour->failed()) break;
    std::string_view plain_start, colour_start;
    bool plain_line = old_plain->start_line(&plain_start);
    bool colour_line = old_colour->start_line(&colour_start);
    if (read_failed(files)) return read_error(files);
    if (!plain_line && !colour_line) break;
    const bool box_top = plain_line && is_box_top(plain_start);
    // A post stops at the newest article when the clock is behind its date.
    if (clock_behind && !newest_seen && box_top) {
      newest_seen = true;
      tops.stop_at_first = false;
      *clock_behind = date_ahead_of(plain_start, clock());
      if (*clock_behind) return Status();
    }
    if (box_top && expired(plain_start, config, clock)) {
      if (report) {
        report->dropped = true;
        report->first_dropped_date = date_as_written(plain_start);
      }
      if (config.end_mark_flag) write_end_mark(files);
      break;
    }
    if (report && box_top) ++report->carried_articles;
    if (plain_line)
      old_plain->copy_line(new_plain);
    else
      new_plain->end_line();
    if (colour_line)
      old_colour->copy_line(new_colour);
    else
      new_colour->end_line();
    if (read_failed(files)) return read_error(files);
    // A newspaper that cannot be written takes no more copying.
    if (new_plain->failed() || new_colour->failed()) break;
  }
  return Status();
}

}  // namespace quirel

/*
 * Writes the top of the plain and colour newspapers line for line, so that the two stay in step as
 * a pair. After the title block, the article's first read becomes the headline box and the later
 * reads the body; both take from one stream, so the box must come first. Box and body lines are
 * built as plain text, and layout::colour_line makes the colour version.
 */
#include "newspaper/front_page.h"

#include <string>

#include "newspaper/article_date.h"
#include "newspaper/layout.h"
#include "text/date_stamp.h"
#include "text/string_helpers.h"

namespace quirel {
namespace {

// Every read of the article takes at most 79 characters.
constexpr std::size_t article_read_size = 80;

std::string rules(std::size_t count) { return std::string(count, layout::rule); }

std::string date_part(const Clock& clock) {
  // One clock reading gives both date and time, so they cannot fall on either side of midnight.
  // The two leading blanks matter: colour_line steps back over them from the marker to start the
  // date's colours.
  LocalTime now = clock();
  return "  " + std::string(layout::date_marker) + date_stamp(now) + "  " + std::string(layout::time_marker) +
         time_stamp(now);
}

}  // namespace

void write_title_block(const PageStreams& files, const NewsConfig& config) {
  TextWriter* plain = files.new_plain;
  TextWriter* colour = files.new_colour;
  if (config.clear_screen_flag) {
    colour->write(layout::colour_clear_screen);
    colour->end_line();
    plain->write(layout::plain_clear_screen);
    plain->end_line();
  }
  for (TextWriter* out : {plain, colour}) {
    out->write(layout::title_line);
    out->end_line();
    // PairReader counts the title block with this same constant, so another number of lines here
    // would shift where it starts looking for articles.
    for (int i = 0; i < layout::title_spacing_lines; ++i) out->end_line();
  }
}

namespace {

// The box, with each file's stamps given by its function when it is written:
// the colour file's first.
void write_box(const PageStreams& files, const NewsConfig& config, const std::function<std::string()>& colour_stamps,
               const std::function<std::string()>& plain_stamps, const Progress& progress,
               std::string* headline_out) {
  progress(Step::creating_headline);
  std::string headline;
  bounded_read(&headline, article_read_size, files.article);
  // trailing_rules subtracts the length from 67 in an unsigned type, so a read of up to 79
  // characters must be shortened first. The characters cut here are lost, not moved to the body.
  if (headline.size() > layout::headline_limit) headline.resize(layout::headline_limit);
  cut_at_newline(&headline);
  if (headline_out) *headline_out = headline;

  using layout::ColouredLine;
  TextWriter* plain = files.new_plain;
  TextWriter* colour = files.new_colour;
  const std::string indent(layout::box_indent, ' ');
  const std::string span = rules(headline.size() + 2);  // "═", L × "═", "═"

  std::string top = indent + layout::top_left + span + layout::top_right;
  colour->write(layout::colour_line(ColouredLine::box_top, top + colour_stamps(), config));
  colour->end_line();
  plain->write(top + plain_stamps());
  plain->end_line();

  // With a 10-character headline the span is 12 rules, so ╗ and ╠ both stand at offset 19, and 1 +
  // 57 trailing rules bring the line to 78 characters.
  const std::string lead = rules(layout::middle_lead_rules) + layout::middle_left;
  const std::string tail = layout::middle_right + rules(1 + layout::trailing_rules(headline.size()));
  const std::string middle = lead + " " + headline + " " + tail;
  // The length is passed along because the headline may itself hold a ╠, so searching for that
  // glyph could end it too early.
  colour->write(layout::colour_line(ColouredLine::headline, middle, config, headline.size()));
  colour->end_line();
  plain->write(middle);
  plain->end_line();

  std::string bottom = indent + layout::bottom_left + span + layout::bottom_right;
  colour->write(layout::colour_line(ColouredLine::box_bottom, bottom, config));
  colour->end_line();
  plain->write(bottom);
  plain->end_line();
}

}  // namespace

void write_headline_box(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                        const Progress& progress, std::string* headline) {
  auto stamps = [&clock] { return date_part(clock); };
  write_box(files, config, stamps, stamps, progress, headline);
}

void write_headline_box(const PageStreams& files, const NewsConfig& config, std::string_view colour_stamps,
                        std::string_view plain_stamps, const Progress& progress, std::string* headline) {
  write_box(
      files, config, [colour_stamps] { return std::string(colour_stamps); },
      [plain_stamps] { return std::string(plain_stamps); }, progress, headline);
}

void write_body(const PageStreams& files, const NewsConfig& config, const Progress& progress) {
  progress(Step::adding_article);
  TextReader* article = files.article;
  TextWriter* plain = files.new_plain;
  TextWriter* colour = files.new_colour;
  using layout::ColouredLine;
  std::string line;
  // A failed read ends the body as the article's end does; the caller tells
  // the two apart.
  while (!article->at_end() && !article->failed()) {
    line.clear();
    bounded_read(&line, article_read_size, article);
    // Blank lines in the article are dropped here, and so is the lone line end left after a line
    // of exactly 79 characters. A line of 100 becomes two, of 79 and 21.
    if (line.empty() || line[0] == '\n') continue;
    cut_at_newline(&line);
    // A box pasted from an old issue would start an article of its own in
    // the next run's carry-over, and its old date would drop everything
    // below it.
    if (is_box_top(line)) line[0] = layout::no_break_space;
    colour->write(layout::colour_line(ColouredLine::body, line, config));
    colour->end_line();
    plain->write(line);
    plain->end_line();
  }
  // Each file gets two lines: the colour file's first holds the body colours alone where the plain
  // one's is empty, which keeps the pair in step.
  colour->write(layout::colour_line(ColouredLine::body, {}, config));
  colour->end_line();
  colour->end_line();
  plain->end_line();
  plain->end_line();
}

Status write_front_page(const PageStreams& files, const NewsConfig& config, const Clock& clock,
                        const Progress& progress, PageReport* report) {
  write_title_block(files, config);
  if (!files.article) return Status();
  if (report) report->new_article = true;
  write_headline_box(files, config, clock, progress, report ? &report->headline : nullptr);
  // A read that failed in the headline ends the run's front page here, with the title block and
  // box already written.
  if (files.article->failed()) return files.article->error();
  write_body(files, config, progress);
  return files.article->error();
}

}  // namespace quirel

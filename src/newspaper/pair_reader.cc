#include "newspaper/pair_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "io/line_ends.h"
#include "newspaper/ansi_sequence.h"
#include "newspaper/article_date.h"
#include "newspaper/layout.h"

namespace quirel {
namespace {

bool begins_box_bottom(std::string_view text) {
  return text.size() > layout::box_indent && text[layout::box_indent] == layout::bottom_left &&
         text.substr(0, layout::box_indent).find_first_not_of(' ') == std::string_view::npos;
}

// The part of a box top that its middle line depends on: up to its ╗.
std::string_view box_of(std::string_view box_top) {
  return box_top.substr(0, box_top.find(layout::top_right, layout::box_indent) + 1);
}

// The kind of a line below the title block, by its text, the kind of the
// line above it in the same newspaper and the last box top there.
LineKind kind_of(std::string_view text, LineKind before, std::string_view top) {
  if (is_box_top(text)) return LineKind::box_top;
  if (before == LineKind::box_top && box_headline(top, text)) return LineKind::headline;
  if (before == LineKind::headline && begins_box_bottom(text)) return LineKind::box_bottom;
  if (text.size() == 1 && text[0] == layout::end_mark) return LineKind::end_mark;
  if (text.empty()) return LineKind::empty;
  return LineKind::body;
}

// The kind of the last line of `lines` (whole lines, each with its line end),
// as the lines before it decide it; `colour` lines are read without their
// sequences. Only the last three lines can matter.
LineKind kind_of_last(std::string_view lines, bool colour, std::string* box_top) {
  std::vector<std::string_view> last;
  std::size_t end = lines.size();
  while (end > 0 && last.size() < 3) {
    std::size_t start = lines.rfind('\n', end - 2);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = lines.substr(start, end - start);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    last.insert(last.begin(), line);
    end = start;
  }
  LineKind kind = LineKind::body;
  std::string top;
  for (std::string_view line : last) {
    const std::string text = colour ? ansi::visible_text(line) : std::string(line);
    kind = kind_of(text, kind, top);
    if (kind == LineKind::box_top) top = box_of(text);
  }
  if (!top.empty()) *box_top = top;
  return kind;
}

}  // namespace

std::optional<std::string_view> box_headline(std::string_view top, std::string_view middle) {
  // The rules between ╔ and ╗ are the headline's length and two.
  const std::size_t first_rule = layout::box_indent + 1;
  const std::size_t right = top.find(layout::top_right, first_rule);
  if (!top.starts_with(std::string(layout::box_indent, ' ') + layout::top_left) || right == std::string_view::npos ||
      right < first_rule + 2 || top.substr(first_rule, right - first_rule).find_first_not_of(layout::rule) !=
                                    std::string_view::npos)
    return std::nullopt;
  const std::size_t length = right - first_rule - 2;
  const std::string lead = std::string(layout::middle_lead_rules, layout::rule) + layout::middle_left + " ";
  if (!middle.starts_with(lead) || middle.size() < lead.size() + length + 2 ||
      middle.substr(lead.size() + length, 2) != std::string{' ', layout::middle_right})
    return std::nullopt;
  return middle.substr(lead.size(), length);
}

std::string headline_of(std::string_view middle) {
  std::size_t start = middle.find(layout::middle_left);
  std::size_t end = middle.rfind(layout::middle_right);
  if (start == std::string_view::npos || end == std::string_view::npos || end < start + 2) return std::string(middle);
  return std::string(middle.substr(start + 2, end - start - 3));
}

std::string date_as_written(std::string_view box_top) {
  std::size_t at = box_top.find(layout::date_marker);
  if (at == std::string_view::npos) return std::string();
  std::string_view rest = box_top.substr(at + layout::date_marker.size());
  return std::string(rest.substr(0, rest.find(' ')));
}

PairReader::PairReader(TextReader* plain, TextReader* colour) : plain_(plain), colour_(colour) {}

void PairReader::classify(std::string_view start, bool plain, NewspaperLine* line) {
  LineKind& before = plain ? plain_before_ : colour_before_;
  std::string& top = plain ? plain_top_ : colour_top_;
  if (plain) {
    line->text = start;
  } else {
    colour_text_.clear();
    ansi::SequenceReader sequences;
    ansi::append_visible(start, &sequences, &colour_text_);
    // A sequence cut off at the end of what is shown may go on beyond it.
    if (start.size() < TextReader::line_start_limit) ansi::finish_line(&sequences, &colour_text_);
    line->text = colour_text_;
  }
  if (title_lines_left_ > 0) {
    const bool clear = pair_.number == 1 && start == (plain ? layout::plain_clear_screen : layout::colour_clear_screen);
    line->kind = clear ? LineKind::clear_screen : LineKind::title;
  } else {
    line->kind = kind_of(line->text, before, top);
  }
  if (line->kind == LineKind::box_top) {
    line->date = date_as_written(line->text);
    top = box_of(line->text);
  }
  if (line->kind == LineKind::headline) line->headline = *box_headline(top, line->text);
  before = line->kind;
}

bool PairReader::next() {
  pair_.plain = NewspaperLine();
  pair_.colour = NewspaperLine();
  std::string_view plain_start, colour_start;
  const bool plain_line = plain_->start_line(&plain_start);
  const bool colour_line = colour_->start_line(&colour_start);
  if (failed() || (!plain_line && !colour_line)) return false;
  ++pair_.number;
  // The title block is as long as the plain newspaper makes it: the
  // clear-screen line when it begins with one, the title line and the empty
  // lines after it.
  if (pair_.number == 1)
    title_lines_left_ = 1 + layout::title_spacing_lines + (plain_line && plain_start == layout::plain_clear_screen);
  plain_shown_ = plain_start.size();
  colour_shown_ = colour_start.size();
  colour_start_ = colour_line ? colour_start : std::string_view();
  if (plain_line) classify(plain_start, true, &pair_.plain);
  else plain_before_ = LineKind::none;
  if (colour_line) classify(colour_start, false, &pair_.colour);
  else colour_before_ = LineKind::none;
  if (title_lines_left_ > 0) --title_lines_left_;
  return true;
}

namespace {

// One newspaper's line read on through get(), its text without sequences
// coming out a character at a time.
struct VisibleStream {
  explicit VisibleStream(TextReader* line) : reader(line) {}
  TextReader* reader;
  bool done = false;  // the line end is read, or there was no line
  ansi::SequenceReader sequences;
  std::string pending;  // characters a sequence that broke gave back
  std::size_t next = 0;

  // The next character of the line's text, or -1 at its end.
  int get() {
    for (;;) {
      if (next < pending.size()) return static_cast<unsigned char>(pending[next++]);
      if (done) return -1;
      const int c = reader->get();
      pending.clear();
      next = 0;
      if (c == -1 || c == '\n') {
        ansi::finish_line(&sequences, &pending);
        done = true;
        continue;
      }
      if (c != static_cast<unsigned char>(layout::escape) && !sequences.holding()) return c;
      const char byte = static_cast<char>(c);
      ansi::append_visible(std::string_view(&byte, 1), &sequences, &pending);
    }
  }
  void finish() {
    if (!done) reader->skip_line();
    done = true;
  }
};

}  // namespace

bool PairReader::same_text() {
  const NewspaperLine& plain = pair_.plain;
  const NewspaperLine& colour = pair_.colour;
  if (plain.present() != colour.present()) {
    skip();
    return false;
  }
  if (plain.kind == LineKind::clear_screen && colour.kind == LineKind::clear_screen) {
    skip();
    return true;
  }
  // A box top's stamps may differ: the lines need the same text up to them.
  const std::size_t tolerated_from = plain.starts_article() && colour.starts_article()
                                         ? plain.text.find(layout::date_marker)
                                         : std::string_view::npos;
  // Lines shown whole are compared as shown; longer ones as they are read.
  if (plain_shown_ < TextReader::line_start_limit && colour_shown_ < TextReader::line_start_limit) {
    std::string_view plain_text = plain.text;
    std::string plain_visible;
    if (plain_text.find(layout::escape) != std::string_view::npos) {
      plain_visible = ansi::visible_text(plain_text);
      plain_text = plain_visible;
    }
    const std::string_view colour_text = colour.text;
    const std::size_t common = std::min(plain_text.size(), colour_text.size());
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(plain_text.begin(), plain_text.begin() + static_cast<std::ptrdiff_t>(common), colour_text.begin())
            .first -
        plain_text.begin());
    const bool same = (at == common && plain_text.size() == colour_text.size()) || at >= tolerated_from;
    skip();
    return same;
  }
  VisibleStream p{plain_};
  VisibleStream c{colour_};
  bool same = true;
  for (std::size_t at = 0;; ++at) {
    const int p_next = p.get(), c_next = c.get();
    if (p_next != c_next) {
      same = at >= tolerated_from;
      break;
    }
    if (p_next == -1) break;
  }
  p.finish();
  c.finish();
  return same;
}

void PairReader::skip_title_block(long* plain_lines, long* colour_lines) {
  long plain = 0, colour = 0;
  while ((pair_.number == 0 || title_lines_left_ > 0) && next()) {
    plain += pair_.plain.present();
    colour += pair_.colour.present();
    skip();
  }
  if (plain_lines) *plain_lines = plain;
  if (colour_lines) *colour_lines = colour;
}

void PairReader::copy(TextWriter* plain, TextWriter* colour) {
  if (pair_.plain.present())
    plain_->copy_line(plain);
  else
    plain->end_line();
  if (pair_.colour.present())
    colour_->copy_line(colour);
  else
    colour->end_line();
}

std::optional<std::string_view> PairReader::colour_as_written() const {
  if (!pair_.colour.present() || colour_shown_ >= TextReader::line_start_limit) return std::nullopt;
  return colour_start_;
}

void PairReader::copy_with_colour(TextWriter* plain, TextWriter* colour, std::string_view colour_line) {
  if (pair_.plain.present())
    plain_->copy_line(plain);
  else
    plain->end_line();
  colour->write(colour_line);
  colour->end_line();
  if (pair_.colour.present()) colour_->skip_line();
}

void PairReader::skip() {
  if (pair_.plain.present()) plain_->skip_line();
  if (pair_.colour.present()) colour_->skip_line();
}

namespace {

// Steps over QUIREL's own colours (ESC "[", digits and ";", "m") from *at;
// false when an ESC there begins anything else.
bool skip_own_colours(std::string_view line, std::size_t* at) {
  while (*at < line.size() && line[*at] == layout::escape) {
    const std::size_t i = *at;
    std::size_t j = i + 1;
    if (j >= line.size() || line[j] != '[') return false;
    ++j;
    while (j < line.size() && j - i < ansi::longest_sequence && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';'))
      ++j;
    if (j - i > ansi::longest_sequence || j >= line.size() || line[j] != 'm') return false;
    *at = j + 1;
  }
  return true;
}

// Whether the colour line `line` is a box top, read in place for the line as
// QUIREL writes it: its colours, six blanks, ╔, rules, ╗, its colours, two
// blanks and "Date: ". None when an ESC stands anywhere else up to there, or
// the text is longer than `room`: colour_box_top() then reads it in full.
std::optional<bool> box_top_as_written(std::string_view line, std::size_t room) {
  std::size_t at = 0, visible = 0;
  // The bytes `want` in turn, as written: false at one that differs.
  auto expect = [&](std::string_view want) -> std::optional<bool> {
    for (char c : want) {
      if (at >= line.size() || line[at] != c) return at < line.size() && line[at] == layout::escape ? std::nullopt
                                                                                                      : std::optional(false);
      ++at;
      ++visible;
    }
    return true;
  };
  if (!skip_own_colours(line, &at)) return std::nullopt;
  static const std::string front = std::string(layout::box_indent, ' ') + layout::top_left;
  static const std::string stamps = std::string("  ").append(layout::date_marker);
  if (std::optional<bool> blanks = expect(front); blanks != true) return blanks;
  const std::size_t first_rule = at;
  at = past_rules(line, at);
  visible += at - first_rule;
  if (at < line.size() && line[at] == layout::escape) return std::nullopt;
  if (at == first_rule || at >= line.size() || line[at] != layout::top_right) return false;
  ++at;
  ++visible;
  if (!skip_own_colours(line, &at)) return std::nullopt;
  if (std::optional<bool> date = expect(stamps); date != true) return date;
  if (visible > room) return std::nullopt;
  return true;
}

}  // namespace

// True when the colour line `line` is a box top once its sequences are
// left out. QUIREL's own colours (ESC "[", digits and ";", "m") are left out
// here at once; a line with any other ESC goes through the sequence reader.
bool PairReader::colour_box_top(std::string_view line) {
  char room[256];
  if (const std::optional<bool> as_written = box_top_as_written(line, sizeof room)) return *as_written;
  std::size_t n = 0;
  // A box top is told by its text up to "Date: " after the first ╗.
  std::size_t enough = sizeof room;
  for (std::size_t i = 0; i < line.size() && n < enough;) {
    if (line[i] != layout::escape) {
      if (line[i] == layout::top_right && enough == sizeof room)
        enough = std::min(enough, n + 1 + 2 + layout::date_marker.size());
      room[n++] = line[i++];
      continue;
    }
    if (!skip_own_colours(line, &i)) {
      run_text_.clear();
      ansi::SequenceReader sequences;
      ansi::append_visible(line, &sequences, &run_text_);
      ansi::finish_line(&sequences, &run_text_);
      return is_box_top(run_text_);
    }
  }
  return is_box_top(std::string_view(room, n));
}

namespace {

// The line that begins at `start` in `piece`, without its line end, and at
// most `limit` bytes of it.
std::string_view line_at(std::string_view piece, std::size_t start, std::size_t from, std::size_t limit) {
  std::size_t end = piece.find('\n', from);
  if (end == std::string_view::npos) end = piece.size();
  std::string_view line = piece.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.substr(0, limit);
}

}  // namespace

long PairReader::copy_run(TextWriter* plain_out, TextWriter* colour_out,
                          const std::function<bool(std::string_view box_top)>& stop, long* box_tops, bool* apart) {
  *box_tops = 0;
  *apart = false;
  if (title_lines_left_ > 0 || pair_.number == 0) return 0;
  // The colour newspaper's lines are the longer: what it has in view is
  // mostly what limits a run, and the plain one is then scanned only as far.
  // Each scan notes the ╔ on its lines, which a box top has in both.
  std::size_t colour_lines = 0, plain_lines = 0;
  std::string_view colour = colour_->read_ahead_lines(SIZE_MAX, layout::top_left, &colour_marks_, &colour_lines);
  if (colour_lines == 0) return 0;
  std::string_view plain = plain_->read_ahead_lines(colour_lines, layout::top_left, &plain_marks_, &plain_lines);
  if (plain_lines == 0) return 0;
  // The plain box tops, each shown to `stop` once; the run ends before the
  // one it stops at.
  run_tops_.clear();
  for (const MarkedByte& mark : plain_marks_) {
    if (mark.at - mark.line_start != layout::box_indent) continue;
    const std::string_view line = line_at(plain, mark.line_start, mark.at, std::string_view::npos);
    if (!is_box_top(line)) continue;
    if (stop(line)) {
      plain_lines = mark.line;
      plain = plain.substr(0, mark.line_start);
      break;
    }
    run_tops_.push_back(mark.line);
  }
  if (plain_lines == 0) return 0;
  if (plain_lines < colour_lines) colour = colour.substr(0, start_of_line(colour, plain_lines, colour_marks_));
  // The colour box tops among those lines must stand where the plain ones
  // do. A colour box top is found by its ╔, which is rare in other lines;
  // its line is then read as next() reads it, up to as much as next() shows.
  std::size_t matched = 0;
  std::size_t looked_at = SIZE_MAX;  // the line start of the last colour line looked at
  for (const MarkedByte& mark : colour_marks_) {
    if (mark.line >= plain_lines) break;
    if (mark.line_start == looked_at || mark.at - mark.line_start < layout::box_indent) continue;
    looked_at = mark.line_start;
    if (!colour_box_top(line_at(colour, mark.line_start, mark.at, TextReader::line_start_limit))) continue;
    if (matched == run_tops_.size() || run_tops_[matched] != mark.line) {
      *apart = true;
      return 0;
    }
    ++matched;
  }
  if (matched != run_tops_.size()) {
    *apart = true;
    return 0;
  }
  *box_tops = static_cast<long>(run_tops_.size());
  plain_before_ = kind_of_last(plain, false, &plain_top_);
  colour_before_ = kind_of_last(colour, true, &colour_top_);
  plain_out->write_raw(plain);
  colour_out->write_raw(colour);
  plain_->skip_read(plain.size());
  colour_->skip_read(colour.size());
  pair_.number += static_cast<long>(plain_lines);
  return static_cast<long>(plain_lines);
}

}  // namespace quirel

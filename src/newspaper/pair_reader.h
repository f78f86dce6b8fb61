// The one reader of an old newspaper pair: a cursor that goes down the plain
// and the colour newspaper together, one line pair at a time, and says of
// each line what it is in the layout, with the box's date and headline. It
// reads the two as text streams and never holds a line whole.
//
// How each newspaper's lines are read:
// - the plain newspaper holds no sequences of QUIREL's own: its lines are
//   taken as written, and an ESC in one is text (an article may hold
//   "ESC[1m"; the plain newspaper keeps it as it came);
// - every line of the colour newspaper begins with QUIREL's colour
//   sequences: its lines are read with the sequences left out
//   (ansi_sequence.h), so a box top there is a box top under its colours.
// Comparing the two (same_text) leaves the sequences out of both: an article
// line holding "ESC[1m" carries the same text in both newspapers.
//
// Each line pair has one number, and each newspaper's line its own kind, so
// that the two can be held against each other line by line: a pair whose
// plain line starts_article() and whose colour line does not is "line 57:
// an article starts in NEWS.BBS, not in NEWS.CLR"; the first pair where one
// is not present() is where that newspaper ended. Article N (1 = the top
// one) is the N-th line pair whose line starts_article(); its lines run to
// the pair before the next such one, or to the end.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/status.h"
#include "io/text_reader.h"
#include "io/text_writer.h"

namespace quirel {

// What a line is in the layout of a newspaper.
enum class LineKind {
  none,          // the newspaper has no line here: it ended above
  clear_screen,  // the first line, when it is the clear-screen line
  title,         // the title line, or one of the two empty lines after it
  box_top,       // a box top with its date: the line that starts an article
  headline,      // the box's middle line, right after its top (box_headline)
  box_bottom,    // the box's bottom line, right after its middle
  end_mark,      // the end mark alone on its line
  empty,         // an empty line below the title block
  body,          // any other line below the title block
};

// One newspaper's line of a line pair.
struct NewspaperLine {
  LineKind kind = LineKind::none;
  // The line's first characters, without line end: as written in the plain
  // newspaper, without the sequences in the colour one. The whole line when
  // it is shorter than TextReader::line_start_limit bytes as written, else
  // what at least that many of its first bytes hold. Valid until the line
  // pair is finished.
  std::string_view text;
  // A box top's date as written ("12-22-26"), else empty.
  std::string date;
  // A headline line's headline (box_headline), else empty.
  std::string headline;

  bool present() const { return kind != LineKind::none; }
  bool starts_article() const { return kind == LineKind::box_top; }
};

struct LinePair {
  // Counted from 1, the first line of the files; the same number in both
  // newspapers, also once one of them has ended.
  long number = 0;
  NewspaperLine plain, colour;
};

class PairReader {
 public:
  // Reads `plain` and `colour` from their first lines on; both must outlive
  // the reader.
  PairReader(TextReader* plain, TextReader* colour);
  PairReader(const PairReader&) = delete;
  PairReader& operator=(const PairReader&) = delete;

  // Begins the next line pair, shown by pair(). False when neither
  // newspaper has a line left, or a read failed (failed()). Finish each
  // line pair with exactly one of same_text, copy or skip before the next.
  bool next();
  const LinePair& pair() const { return pair_; }

  // Reads the rest of the line pair and tells whether the colour line
  // carries its plain line's text, both read without sequences. The
  // clear-screen lines differ by design, and so may the stamps of a box top
  // (all from "Date: " on), which each newspaper takes from the clock anew.
  // False when only one newspaper has a line here.
  bool same_text();
  // Copies the line pair to the new newspapers as written, each with a
  // line end; a newspaper that has ended gets an empty line.
  void copy(TextWriter* plain, TextWriter* colour);
  // Consumes the line pair.
  void skip();

  // The colour line as written, without line end, when next() showed it
  // whole (shorter than TextReader::line_start_limit bytes); else none.
  // Valid until the line pair is finished.
  std::optional<std::string_view> colour_as_written() const;
  // Copies the plain line as copy() does, and writes `colour_line` with a
  // line end in place of the colour line.
  void copy_with_colour(TextWriter* plain, TextWriter* colour, std::string_view colour_line);

  // Skips the title block as the plain newspaper has it (the clear-screen
  // line only when it begins with one, then the title line and its two
  // empty lines); the colour newspaper gives up as many lines. For a reader
  // at its first line. The lines each newspaper gave up go to *plain_lines
  // and *colour_lines when given.
  void skip_title_block(long* plain_lines = nullptr, long* colour_lines = nullptr);
  // True once a read has met the end of either newspaper: from the line
  // pair on where one has no line, or once a last line that has no line end
  // is finished. A line pair whose lines end in line ends has not met it,
  // even when nothing follows.
  bool at_end() const { return plain_->at_end() || colour_->at_end(); }

  // Copies the line pairs ahead that are read already as they stand, in one
  // piece: the lines of both end in CR LF, and a plain box top for which
  // `stop` says so ends the piece before it (`stop` is shown each plain box
  // top of the piece once). Call it in place of next(), below the title
  // block (before or within it, it copies nothing). Returns the number
  // of line pairs copied, which may be 0; *box_tops counts the box tops of
  // the plain newspaper among them. A piece whose box tops do not stand at
  // the same lines in both newspapers is not copied: *apart is then true,
  // and next() finds where the two part.
  long copy_run(TextWriter* plain, TextWriter* colour, const std::function<bool(std::string_view box_top)>& stop,
                long* box_tops, bool* apart);

  // True once a read of either newspaper has failed; error() is then that
  // newspaper's failure, and failed_plain() tells which.
  bool failed() const { return plain_->failed() || colour_->failed(); }
  bool failed_plain() const { return plain_->failed(); }
  const Status& error() const { return plain_->failed() ? plain_->error() : colour_->error(); }

 private:
  void classify(std::string_view start, bool plain, NewspaperLine* line);
  bool colour_box_top(std::string_view line);

  TextReader* plain_;
  TextReader* colour_;
  LinePair pair_;
  std::string colour_text_;    // the colour line's text, without sequences
  std::string_view colour_start_;  // the colour line's start as written
  std::size_t plain_shown_ = 0, colour_shown_ = 0;  // bytes of the lines' starts in view
  std::string run_text_;       // a colour line's text in a run, without sequences
  std::vector<MarkedByte> plain_marks_, colour_marks_;  // the ╔ of a run's lines
  std::vector<std::size_t> run_tops_;                  // the lines of a run's plain box tops
  long title_lines_left_ = 0;  // of the title block, as the plain newspaper has it
  // Of each newspaper: the kind of the line above, and the last box top.
  LineKind plain_before_ = LineKind::none, colour_before_ = LineKind::none;
  std::string plain_top_, colour_top_;
};

// The headline of the box whose top line is `top`, when `middle` is that
// box's middle line: six rules, "╣ ", as many characters as the top has
// rules less two, then " ╠". Both lines in code page 437, without
// sequences. None for any other pair of lines.
std::optional<std::string_view> box_headline(std::string_view top, std::string_view middle);

// What a list shows as the headline of a box's middle line: between "╣ "
// and " ╠", or the whole line when it has no such part.
std::string headline_of(std::string_view middle);

// The date of a box top as its line writes it: what follows "Date: " up to
// the next blank; empty without "Date: ".
std::string date_as_written(std::string_view box_top);

}  // namespace quirel

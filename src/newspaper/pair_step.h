// Whether the two old newspapers are in step where carrying them over could
// lose an article: both end at the same line pair, and every line that starts
// an article (a box top) in one stands at the same line in the other. Below
// the expiry point nothing counts, as all of it is dropped anyway; a trailing
// end mark or empty lines in one newspaper only are no loss.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "newspaper/pair_reader.h"

namespace quirel {

// What one newspaper has at a line pair.
struct StepLine {
  bool present = false;  // the newspaper had a line here (it had not ended)
  bool box_top = false;  // the line starts an article
  bool expired = false;  // ... one older than the days to keep: the expiry point
  bool blank = false;    // the line is empty or the end mark, colours aside
};

// Where the two parted, as the run and the check name it.
struct OutOfStep {
  enum class Kind { article_start, ends };
  Kind kind = Kind::ends;
  long line = 0;            // article_start: the line; ends: the shorter newspaper's last line
  bool in_plain = false;    // article_start: the article starts in the plain one; ends: the plain one goes on
};

// Fed the line pairs of the two old newspapers from the top, says where they
// part before the expiry point, if they do. Once it has seen the expiry point,
// the end of both or a fault, it is done and takes nothing more.
class PairStep {
 public:
  // The next line pair.
  void take(const StepLine& plain, const StepLine& colour);
  // The title block's lines, as many as each newspaper gave up of them;
  // they are written anew, so the longer one's are no loss.
  void take_title(long plain_lines, long colour_lines);
  // `lines` line pairs in step, such as a run copied as a whole whose box
  // tops stand at the same lines in both.
  void take_in_step(long lines) { line_ += lines; }
  bool done() const { return done_; }
  const std::optional<OutOfStep>& fault() const { return fault_; }
  // Line pairs taken so far.
  long line() const { return line_; }

 private:
  long line_ = 0;
  long ended_at_ = -1;  // the shorter newspaper's last line, once one has ended
  bool done_ = false;
  std::optional<OutOfStep> fault_;
};

// The detail of the refusal: "NEWS.CLR ends at line 118; NEWS.BBS goes on to
// line 240" (`longer_lines`, the longer one's last line, for an end) or
// "line 57: an article starts in NEWS.BBS, not in NEWS.CLR".
std::string out_of_step_detail(const OutOfStep& fault, std::string_view plain_name, std::string_view colour_name,
                               long longer_lines);

// What the pair check needs of a line the pair reader shows; `expired`
// tells whether a box top there is older than the days to keep. The title
// block is written anew, so its lines are no loss.
StepLine step_line(const NewspaperLine& line, bool expired);

}  // namespace quirel

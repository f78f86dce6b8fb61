#include "newspaper/pair_step.h"

#include <algorithm>


namespace quirel {

void PairStep::take(const StepLine& plain, const StepLine& colour) {
  if (done_) return;
  if (!plain.present && !colour.present) {
    done_ = true;
    return;
  }
  ++line_;
  if (plain.present && colour.present) {
    // The carry-over stops at the plain newspaper's expired box top and
    // drops everything from there, in both.
    if (plain.box_top && plain.expired) {
      done_ = true;
    } else if (plain.box_top != colour.box_top) {
      fault_ = OutOfStep{OutOfStep::Kind::article_start, line_, plain.box_top};
      done_ = true;
    }
    return;
  }
  // One has ended: what the other still holds is dropped. Empty lines and
  // the end mark are no loss, and neither is what lies past its expiry point.
  const StepLine& rest = plain.present ? plain : colour;
  if (ended_at_ < 0) ended_at_ = line_ - 1;
  if (rest.blank) return;
  if (!(rest.box_top && rest.expired)) fault_ = OutOfStep{OutOfStep::Kind::ends, ended_at_, plain.present};
  done_ = true;
}

void PairStep::take_title(long plain_lines, long colour_lines) {
  line_ = std::max(plain_lines, colour_lines);
  if (plain_lines != colour_lines) ended_at_ = std::min(plain_lines, colour_lines);
}

std::string out_of_step_detail(const OutOfStep& fault, std::string_view plain_name, std::string_view colour_name,
                               long longer_lines) {
  const std::string with(fault.in_plain ? plain_name : colour_name);
  const std::string without(fault.in_plain ? colour_name : plain_name);
  if (fault.kind == OutOfStep::Kind::article_start)
    return "line " + std::to_string(fault.line) + ": an article starts in " + with + ", not in " + without;
  return without + (fault.line == 0 ? " is empty" : " ends at line " + std::to_string(fault.line)) + "; " + with +
         " goes on to line " + std::to_string(longer_lines);
}

StepLine step_line(const NewspaperLine& line, bool expired) {
  StepLine step;
  step.present = line.present();
  step.box_top = line.starts_article();
  step.expired = step.box_top && expired;
  step.blank = line.kind == LineKind::empty || line.kind == LineKind::end_mark || line.kind == LineKind::title ||
               line.kind == LineKind::clear_screen;
  return step;
}

}  // namespace quirel

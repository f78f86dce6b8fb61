/*
 * Takes two newspapers apart into lines, decides which of them can serve as reference, and writes
 * both anew: the reference as it stands and the other derived from it line by line. Control runs
 * from repair_pair through read_paper, then prefix_of and whole() for the choice, then kinds_of,
 * whose result selects the writer of each line. Comparisons work on the text without sequences,
 * while output starts from the lines as written. Both inputs are read to the end before the first
 * line is written, so a failed read leaves the new newspapers untouched.
 */
#include "newspaper/pair_repair.h"

#include <vector>

#include "newspaper/ansi_sequence.h"
#include "newspaper/article_date.h"
#include "newspaper/layout.h"
#include "newspaper/pair_reader.h"

namespace quirel {
namespace {

// One old newspaper read whole: its lines as written, without line ends,
// and their text without sequences.
struct Paper {
  // The two run in parallel: text[i] belongs to lines[i], and code here indexes both with one i.
  std::vector<std::string> lines, text;
  bool ends_in_line_end = false;

  bool empty() const { return lines.empty(); }
  // Tests the text, not the line, so an end mark behind colour sequences counts too. The empty()
  // test must come first, since back() needs an element.
  bool whole() const { return !empty() && (ends_in_line_end || text.back() == std::string(1, layout::end_mark)); }
};

// An absent newspaper is no error: it leaves `paper` without lines. A last line end opens no
// further line: "a\nb\n" gives two lines, and so does "a\nb", but with ends_in_line_end false.
Status read_paper(TextReader* in, bool colour, Paper* paper) {
  if (!in) return Status();
  std::string all;
  for (int c = in->get(); c >= 0; c = in->get()) all += static_cast<char>(c);
  // Without this check a newspaper half read would pass for one cut short, and be rebuilt.
  if (in->failed()) return in->error();
  std::size_t from = 0;
  while (from < all.size()) {
    std::size_t lf = all.find('\n', from);
    paper->ends_in_line_end = lf != std::string::npos;
    if (lf == std::string::npos) lf = all.size();
    paper->lines.push_back(all.substr(from, lf - from));
    from = lf + 1;
  }
  for (std::size_t i = 0; i < paper->lines.size(); ++i) {
    const std::string& line = paper->lines[i];
    // The clear-screen lines differ between the newspapers; an empty text makes them compare equal
    // and lets kinds_of recognise the line.
    const bool clear = i == 0 && line == (colour ? layout::colour_clear_screen : layout::plain_clear_screen);
    paper->text.push_back(clear ? std::string() : ansi::visible_text(line));
  }
  return Status();
}

// Two lines' texts are the same, a box top's stamps aside.
bool same(std::string_view a, std::string_view b) {
  // Without the marker find gives npos, and substr then keeps the whole line.
  if (is_box_top(a) && is_box_top(b)) return a.substr(0, a.find(layout::date_marker)) ==
                                              b.substr(0, b.find(layout::date_marker));
  return a == b;
}

// Line i of `part` carries what line i of `of` does, or the start of it
// when it is the last line of `part`, cut short.
bool line_within(const Paper& part, const Paper& of, std::size_t i) {
  if (i >= of.lines.size()) return false;
  if (same(part.text[i], of.text[i])) return true;
  // Only a last line without line end may be a mere beginning: "The ma" fits "The mayor", but not
  // once a line end follows it.
  const bool cut = i + 1 == part.lines.size() && !part.ends_in_line_end;
  return cut && std::string_view(of.text[i]).substr(0, part.text[i].size()) == part.text[i];
}

// A newspaper without lines is a prefix of any other, which is how a missing one comes to be
// rebuilt.
bool prefix_of(const Paper& part, const Paper& of) {
  if (part.lines.size() > of.lines.size()) return false;
  for (std::size_t i = 0; i < part.lines.size(); ++i)
    if (!line_within(part, of, i)) return false;
  return true;
}

// Goes by the layout from the top down, as a line's kind depends on its neighbours.
std::vector<RebuiltKind> kinds_of(const Paper& paper) {
  const std::vector<std::string>& text = paper.text;
  std::vector<RebuiltKind> kinds(text.size(), RebuiltKind::as_is);
  std::size_t i = 0;
  if (!text.empty() && text[0].empty() && !paper.lines[0].empty()) kinds[i++] = RebuiltKind::clear_screen;
  // The title line and its spacing stay as_is. This also puts i at 1 or more, which kinds[i - 1]
  // below relies on.
  i += 1 + layout::title_spacing_lines;
  for (; i < text.size(); ++i) {
    const RebuiltKind before = kinds[i - 1];
    // A box top counts only with a matching headline line beneath it; otherwise it falls through
    // to body. The line after the headline becomes box_bottom whatever it holds.
    if (is_box_top(text[i]) && i + 1 < text.size() && box_headline(text[i], text[i + 1])) {
      kinds[i] = RebuiltKind::box_top;
      kinds[++i] = RebuiltKind::headline;
      if (i + 1 < text.size()) kinds[++i] = RebuiltKind::box_bottom;
    } else if (i + 1 == text.size() && text[i] == std::string(1, layout::end_mark)) {
      kinds[i] = RebuiltKind::end_mark;
    } else if (text[i].empty()) {
      // Only the first empty line after a body line or a box is spacing; a second one sees spacing
      // above it and stays as_is.
      kinds[i] = before == RebuiltKind::body || before == RebuiltKind::box_bottom ? RebuiltKind::spacing
                                                                                   : RebuiltKind::as_is;
    } else {
      kinds[i] = RebuiltKind::body;
    }
  }
  return kinds;
}

// A colour line without the colours a run puts before it, when it has them.
std::string_view without_prefix(std::string_view line) { return line.substr(layout::colour_prefix_size(line)); }

// A body line loses just the run's prefix, so sequences within the article survive; other kinds
// take the text with no sequences at all.
std::string plain_line_for(RebuiltKind kind, std::string_view colour, std::string_view text) {
  switch (kind) {
    case RebuiltKind::clear_screen: return std::string(layout::plain_clear_screen);
    case RebuiltKind::body: return std::string(without_prefix(colour));
    default: return std::string(text);
  }
}

}  // namespace

std::string colour_line_for(RebuiltKind kind, std::string_view plain, const NewsConfig& config,
                            std::string_view old_colour, std::size_t headline_size) {
  using layout::ColouredLine;
  switch (kind) {
    case RebuiltKind::as_is: return std::string(plain);
    case RebuiltKind::clear_screen: return std::string(layout::colour_clear_screen);
    case RebuiltKind::box_top: return layout::colour_line(ColouredLine::box_top, plain, config);
    case RebuiltKind::headline: return layout::colour_line(ColouredLine::headline, plain, config, headline_size);
    case RebuiltKind::box_bottom: return layout::colour_line(ColouredLine::box_bottom, plain, config);
    case RebuiltKind::spacing: return layout::colour_line(ColouredLine::body, {}, config);
    case RebuiltKind::body: {
      // Sequences of the article's own that only the colour line holds stay.
      const std::string_view own = without_prefix(old_colour);
      // With plain "Hi" and an old colour line holding "ESC[1mHi" after its prefix, the visible
      // texts agree and "ESC[1mHi" is coloured anew.
      const bool kept = own != plain && ansi::visible_text(own) == ansi::visible_text(plain);
      return layout::colour_line(ColouredLine::body, kept ? own : plain, config);
    }
    case RebuiltKind::end_mark: return std::string(layout::end_mark_prefix) + layout::end_mark;
  }
  // Reached only by a value outside the enumeration, as each enumerator returns above.
  return std::string(plain);
}

Status repair_pair(const PageStreams& files, const NewsConfig& config, RepairOutcome* outcome) {
  Paper plain, colour;
  if (Status status = read_paper(files.old_plain, false, &plain); !status.ok()) return status;
  if (Status status = read_paper(files.old_colour, true, &colour); !status.ok()) return status;
  using Result = RepairOutcome::Result;
  // The order of the cases matters. A plain newspaper of 25 lines that begins a whole colour one
  // of 40 is rebuilt from it, even if it ends in a line end itself; plain takes precedence only
  // where neither is the start of the other.
  Result& result = outcome->result;
  if (plain.empty() && colour.empty())
    result = Result::neither_whole;
  else if (plain.lines.size() == colour.lines.size() && prefix_of(plain, colour) && prefix_of(colour, plain) &&
      plain.ends_in_line_end == colour.ends_in_line_end)
    result = Result::in_step;
  else if (prefix_of(colour, plain))
    result = plain.whole() ? Result::colour_rebuilt : Result::neither_whole;
  else if (prefix_of(plain, colour))
    result = colour.whole() ? Result::plain_rebuilt : Result::neither_whole;
  else
    result = plain.whole() ? Result::colour_rebuilt : colour.whole() ? Result::plain_rebuilt : Result::neither_whole;
  if (result == Result::in_step || result == Result::neither_whole) return Status();

  const bool from_plain = result == Result::colour_rebuilt;
  const Paper& reference = from_plain ? plain : colour;
  const Paper& replaced = from_plain ? colour : plain;
  TextWriter* reference_out = from_plain ? files.new_plain : files.new_colour;
  TextWriter* rebuilt_out = from_plain ? files.new_colour : files.new_plain;
  const std::vector<RebuiltKind> kinds = kinds_of(reference);
  Paper rebuilt;
  for (std::size_t i = 0; i < reference.lines.size(); ++i) {
    const std::string& line = reference.lines[i];
    const std::string old = i < replaced.lines.size() ? replaced.lines[i] : std::string();
    // kinds_of gives headline only where box_headline matched these same two lines, so the
    // optional holds a value and i - 1 exists.
    const std::size_t headline =
        kinds[i] == RebuiltKind::headline ? box_headline(reference.text[i - 1], reference.text[i])->size() : 0;
    rebuilt.lines.push_back(from_plain ? colour_line_for(kinds[i], line, config, old, headline)
                                       : plain_line_for(kinds[i], line, reference.text[i]));
    // The rebuilt line carries the reference's text, so that is stored for the comparison at the
    // end.
    rebuilt.text.push_back(reference.text[i]);
    outcome->articles += kinds[i] == RebuiltKind::box_top;
    const bool last = i + 1 == reference.lines.size();
    // The cast gives both pairs one type, which the braced list needs. The pointer to the new line
    // is taken after push_back and used before the next one could move it.
    for (auto [out, text] : {std::pair{reference_out, &line}, std::pair{rebuilt_out, static_cast<const std::string*>(&rebuilt.lines.back())}}) {
      out->write(*text);
      // A reference that ends in the end mark without a line end gives two newspapers ending the
      // same way.
      if (!last || reference.ends_in_line_end) out->end_line();
    }
  }
  rebuilt.ends_in_line_end = reference.ends_in_line_end;
  outcome->lines = static_cast<long>(reference.lines.size());
  // Lines are compared by position: old lines a, x, b against a, b keep both x and b. A cut last
  // line that begins its counterpart is not kept.
  for (std::size_t i = 0; i < replaced.lines.size(); ++i)
    if (!line_within(replaced, rebuilt, i)) outcome->kept += replaced.lines[i] + "\r\n";
  return Status();
}

}  // namespace quirel

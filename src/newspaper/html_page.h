// quirel --preview --html: the newspaper as one standalone web page, showing
// what the preview shows on a caller's PC terminal.
#pragma once

#include <string>
#include <string_view>

#include "io/text_reader.h"
#include "newspaper/article_head.h"
#include "newspaper/preview_conversion.h"

namespace quirel {

// Turns newspaper bytes into the text of the page's <pre>, block by block,
// with memory that does not grow with the newspaper. It reads the newspaper
// as PreviewConversion does (into a pipe), so the page shows and leaves out
// exactly what the preview does:
// - every byte is its glyph in UTF-8 (the control bytes too, ESC as ←), a
//   line end is "\n", the clear-screen line is left out;
// - the characters that mean something in HTML (< > & " ') are written as
//   character references, so no article can put markup into the page;
// - a colour sequence whose every number is one QUIREL writes (30 to 37 and
//   39 for the foreground, 40 to 47 and 49 for the background; 39 and 49
//   are the terminal's own colours) sets the colours of the text after it,
//   across line ends as on a terminal: the text is put in a <span> whose
//   classes f0..f7 and b0..b7 html_page_style defines. Any other colour
//   sequence (a reset, bold, 256 colours) is dropped, as a whole;
// - the top line of each article's box is put in a <span> whose id is the
//   article's anchor (ArticleNames), so that a link or a feed entry can
//   point at it. Only a line that may begin a box is held back until the
//   line after it shows whether it does.
class HtmlConversion : public ByteConversion {
 public:
  explicit HtmlConversion(PreviewConversion::Newspaper newspaper) : preview_(newspaper, false) {}
  // Appends the page text for the next newspaper bytes to *out.
  void convert(std::string_view bytes, std::string* out) override;
  // Appends what the end of the newspaper adds to *out; a span still open
  // is closed.
  void finish(std::string* out) override;

 private:
  void take(std::string_view shown, std::string* out);
  void apply(std::string_view parameters, std::string* out);
  void close_span(std::string* out);
  void emit(char c, std::string_view text, std::string* out);
  void end_line(std::string* out);

  PreviewConversion preview_;
  std::string shown_;         // the preview's text of the current block
  std::string sequence_;      // a colour sequence begun in the preview's text
  bool in_sequence_ = false;
  int foreground_ = default_colour;
  int background_ = default_colour;
  bool span_open_ = false;    // a span with the colours above is open
  // The page text of the current line, while it is held back, and its
  // characters without the colour sequences.
  bool holding_ = true;
  std::string line_html_;
  std::string line_glyphs_;
  // A box top line held until the next line shows whether it is one.
  bool top_held_ = false;
  std::string top_html_;
  std::string top_glyphs_;
  ArticleNames names_;

  static constexpr int default_colour = 9;
};

// `text` (UTF-8) with the characters that mean something in HTML and XML
// (< > & " ') written as character references, and a byte that is not
// UTF-8, a control character or a character XML does not allow shown as
// U+FFFD: for a title or any text a sysop gives.
std::string escaped_text(std::string_view text);

// The page up to the newspaper's text, which follows as the text of a <pre>:
// the HTML5 prolog, `title` (UTF-8; escaped, and a byte that is not UTF-8 or
// a control character shown as U+FFFD) and the style sheet, with the VGA
// palette and an 80-column monospace font stack that has the box glyphs.
std::string html_page_head(std::string_view title);

// The rest of the page after the newspaper's text.
std::string_view html_page_tail();

// The title of a page for which no --title is given.
inline constexpr std::string_view default_page_title = "Newspaper";

}  // namespace quirel

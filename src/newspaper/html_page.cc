#include "newspaper/html_page.h"

#include "newspaper/layout.h"
#include "text/cp437.h"
#include "text/utf8_article.h"

namespace quirel {
namespace {

constexpr char32_t replacement_character = U'\uFFFD';

// The reference for a character that means something in HTML, or none.
std::string_view reference(char c) {
  switch (c) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return {};
  }
}

void append_escaped(char c, std::string* out) {
  std::string_view ref = reference(c);
  if (ref.empty())
    out->push_back(c);
  else
    out->append(ref);
}

// A number of a colour sequence that QUIREL writes: the foreground (30 to
// 37, 39) or the background (40 to 47, 49). Sets *colour and *background.
bool written_colour(std::string_view number, int* colour, bool* background) {
  if (number.size() != 2 || (number[0] != '3' && number[0] != '4')) return false;
  if (number[1] < '0' || number[1] > '9' || number[1] == '8') return false;
  *background = number[0] == '4';
  *colour = number[1] - '0';
  return true;
}

}  // namespace

void HtmlConversion::close_span(std::string* out) {
  if (span_open_) out->append("</span>");
  span_open_ = false;
}

// Every number must be one QUIREL writes, or the sequence does nothing: a
// number such as 38 would give the ones after it another meaning.
void HtmlConversion::apply(std::string_view parameters, std::string* out) {
  int foreground = foreground_, background = background_;
  for (std::size_t from = 0;;) {
    std::size_t semicolon = parameters.find(';', from);
    std::string_view number = parameters.substr(from, semicolon == std::string_view::npos ? semicolon : semicolon - from);
    int colour = 0;
    bool is_background = false;
    if (!written_colour(number, &colour, &is_background)) return;
    (is_background ? background : foreground) = colour;
    if (semicolon == std::string_view::npos) break;
    from = semicolon + 1;
  }
  if (foreground == foreground_ && background == background_) return;
  close_span(out);
  foreground_ = foreground;
  background_ = background;
}

// A line that may begin a box, or the line after a box top, is held back
// only this long: no box line is nearly as long.
constexpr std::size_t longest_held_line = 1024;

void HtmlConversion::emit(char c, std::string_view text, std::string* out) {
  if (!holding_) {
    out->append(text);
    return;
  }
  line_html_.append(text);
  if (c != 0) line_glyphs_.push_back(c);
  if ((!top_held_ && !may_be_box_top(line_glyphs_)) || line_glyphs_.size() > longest_held_line) {
    if (top_held_) out->append(top_html_ + "\n");
    top_held_ = false;
    out->append(line_html_);
    line_html_.clear();
    holding_ = false;
  }
}

void HtmlConversion::end_line(std::string* out) {
  if (holding_) {
    std::optional<ArticleHead> head;
    if (top_held_) head = read_article_head(top_glyphs_, line_glyphs_);
    if (head) {
      out->append("<span id=\"" + names_.next(*head).anchor + "\">");
      out->append(top_html_);
      out->append("</span>\n");
      top_held_ = false;
    } else if (top_held_) {
      out->append(top_html_);
      out->append("\n");
      top_held_ = false;
    }
    if (!head && begins_box_top(line_glyphs_)) {
      top_held_ = true;
      top_html_.swap(line_html_);
      top_glyphs_.swap(line_glyphs_);
    } else {
      out->append(line_html_);
      out->push_back('\n');
    }
  } else {
    out->push_back('\n');
  }
  line_html_.clear();
  line_glyphs_.clear();
  holding_ = true;
}

void HtmlConversion::take(std::string_view shown, std::string* out) {
  // The preview's text holds ESC only at the start of a whole colour
  // sequence, ESC "[" digits and ";" then "m"; any other ESC is its glyph.
  for (char c : shown) {
    if (in_sequence_) {
      if (c == 'm') {
        in_sequence_ = false;
        std::string closed;
        apply(std::string_view(sequence_).substr(1), &closed);
        emit(0, closed, out);
        sequence_.clear();
      } else {
        sequence_.push_back(c);
      }
      continue;
    }
    if (c == layout::escape) {
      in_sequence_ = true;
      continue;
    }
    if (c == '\n') {
      // Each line of the page closes its own span; the colours carry on.
      std::string closed;
      close_span(&closed);
      emit(0, closed, out);
      end_line(out);
      continue;
    }
    std::string text;
    if (!span_open_ && (foreground_ != default_colour || background_ != default_colour)) {
      text.append("<span class=\"");
      if (foreground_ != default_colour) text.append({'f', static_cast<char>('0' + foreground_)});
      if (foreground_ != default_colour && background_ != default_colour) text.push_back(' ');
      if (background_ != default_colour) text.append({'b', static_cast<char>('0' + background_)});
      text.append("\">");
      span_open_ = true;
    }
    append_escaped(c, &text);
    emit(c, text, out);
  }
}

void HtmlConversion::convert(std::string_view bytes, std::string* out) {
  shown_.clear();
  preview_.convert(bytes, &shown_);
  take(shown_, out);
}

void HtmlConversion::finish(std::string* out) {
  shown_.clear();
  preview_.finish(&shown_);
  take(shown_, out);
  // The preview ends its last line; a line still held is a box top that no
  // line follows.
  if (top_held_) out->append(top_html_ + "\n");
  top_held_ = false;
  out->append(line_html_);
  line_html_.clear();
  close_span(out);
}

std::string escaped_text(std::string_view text) {
  std::string escaped;
  for_each_character(text, [&escaped](char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFE || c == 0xFFFF) c = replacement_character;
    if (c < 0x80)
      append_escaped(static_cast<char>(c), &escaped);
    else
      cp437::append_utf8(c, &escaped);
  });
  return escaped;
}

std::string html_page_head(std::string_view title) {
  const std::string escaped = escaped_text(title);
  return "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         escaped +
         "</title>\n"
         "<style>\n"
         // The colours of a PC's VGA text mode; light grey on black are the
         // terminal's own.
         "html, body { margin: 0; padding: 0; background: #000000; color: #AAAAAA; }\n"
         "main { padding: 8px; }\n"
         "h1 { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); margin: 0; }\n"
         // The box glyphs meet only in a font that has them all, at one width,
         // with lines exactly as high as the glyphs.
         "pre {\n"
         "  margin: 0; width: 80ch; overflow-x: auto; white-space: pre;\n"
         "  font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, \"Lucida Console\", Menlo,\n"
         "    \"Liberation Mono\", \"Noto Sans Mono\", \"Courier New\", monospace;\n"
         "  font-size: 16px; line-height: normal; font-variant-ligatures: none;\n"
         "}\n"
         ".f0 { color: #000000; } .f1 { color: #AA0000; } .f2 { color: #00AA00; } .f3 { color: #AA5500; }\n"
         ".f4 { color: #0000AA; } .f5 { color: #AA00AA; } .f6 { color: #00AAAA; } .f7 { color: #AAAAAA; }\n"
         ".b0 { background: #000000; } .b1 { background: #AA0000; } .b2 { background: #00AA00; }\n"
         ".b3 { background: #AA5500; } .b4 { background: #0000AA; } .b5 { background: #AA00AA; }\n"
         ".b6 { background: #00AAAA; } .b7 { background: #AAAAAA; }\n"
         "</style>\n"
         "</head>\n"
         "<body>\n"
         "<main>\n"
         "<h1>" +
         escaped +
         "</h1>\n"
         // The parser drops the line end right after <pre>, so that a first
         // line of the newspaper that is empty stays.
         "<pre>\n";
}

std::string_view html_page_tail() {
  return "</pre>\n"
         "</main>\n"
         "</body>\n"
         "</html>\n";
}

}  // namespace quirel

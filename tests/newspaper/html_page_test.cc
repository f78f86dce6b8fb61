// The web page of the newspaper: its text as the preview shows it, escaped,
// with the colours QUIREL writes as classes, and nothing else.
#include "newspaper/html_page.h"

#include <gtest/gtest.h>

#include "newspaper/preview_conversion.h"

namespace quirel {
namespace {

using Newspaper = PreviewConversion::Newspaper;

// Converts the bytes in one block. finish() appends to the same string, so its share of the output
// is checked too: a last line without CR LF still ends in a newline, while an empty newspaper
// gives an empty page.
std::string page_text(std::string_view bytes, Newspaper newspaper = Newspaper::colour) {
  HtmlConversion conversion(newspaper);
  std::string out;
  conversion.convert(bytes, &out);
  conversion.finish(&out);
  return out;
}

// A colour sequence writes nothing by itself. The span opens at the next character shown and
// closes before a line end or a change of colours, to open again on the next line. Background 44,
// then foreground 33, then "box" gives one span with the classes "f3 b4": the foreground comes
// first whatever the order of the sequences.
TEST(HtmlConversion, GlyphsEscapesAndColours) {
  // A case that names no newspaper is read as the colour one, so the plain cases must say so. The
  // bytes are a std::string because one case holds 0x00: it is built with its length of 7, since
  // the literal alone would end at that byte.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    Newspaper newspaper = Newspaper::colour;
  } cases[] = {
      {"box glyphs", "      \xC9\xCD\xBB\r\n\xCD\xB9 Club \xCC\xCD\r\n      \xC8\xCD\xBC\r\n",
       "      ╔═╗\n═╣ Club ╠═\n      ╚═╝\n"},
      {"title line, accents, shades and the no-break space", "-\xAF Caf\x82 \xAB \xB0\xB1\xB2\xDB\xFF.",
       "-» Café ½ ░▒▓█\u00A0.\n"},
      {"control bytes as glyphs, 0x00 as a blank", std::string("\x01\x07\x09\x1A\x7F\x00|", 7), "☺•○→⌂ |\n"},
      {"end mark", "a\r\n\x10", "a\n►\n", Newspaper::plain},
      {"HTML characters escaped", "<script>alert('x' & \"y\")</script> &amp;",
       "&lt;script&gt;alert(&#39;x&#39; &amp; &quot;y&quot;)&lt;/script&gt; &amp;amp;\n"},
      {"each foreground", "\x1B[30m0\x1B[31m1\x1B[32m2\x1B[33m3\x1B[34m4\x1B[35m5\x1B[36m6\x1B[37m7",
       "<span class=\"f0\">0</span><span class=\"f1\">1</span><span class=\"f2\">2</span><span class=\"f3\">3</span>"
       "<span class=\"f4\">4</span><span class=\"f5\">5</span><span class=\"f6\">6</span><span "
       "class=\"f7\">7</span>\n"},
      {"each background", "\x1B[40m0\x1B[41m1\x1B[42m2\x1B[43m3\x1B[44m4\x1B[45m5\x1B[46m6\x1B[47m7",
       "<span class=\"b0\">0</span><span class=\"b1\">1</span><span class=\"b2\">2</span><span class=\"b3\">3</span>"
       "<span class=\"b4\">4</span><span class=\"b5\">5</span><span class=\"b6\">6</span><span "
       "class=\"b7\">7</span>\n"},
      {"a box's colours, then the defaults 39 and 49", "\x1B[44m\x1B[33mbox\x1B[49m\x1B[39mplain",
       "<span class=\"f3 b4\">box</span>plain\n"},
      {"only the foreground back to default", "\x1B[41;32mA\x1B[39mB", "<span class=\"f2 b1\">A</span><span class=\"b1\">B</span>\n"},
      {"a colour carried over a line end", "\x1B[42m\x1B[35mone\r\ntwo\r\n\x1B[49m\x1B[39mthree",
       "<span class=\"f5 b2\">one</span>\n<span class=\"f5 b2\">two</span>\nthree\n"},
      {"a colour set again opens no new span", "\x1B[31mA\x1B[31mB", "<span class=\"f1\">AB</span>\n"},
      {"no span for a line end alone", "\x1B[31m\r\n\r\nx", "\n\n<span class=\"f1\">x</span>\n"},
      {"reset, bold and blink dropped", "\x1B[31mA\x1B[0mB\x1B[1mC\x1B[5;32mD\x1B[mE",
       "<span class=\"f1\">ABCDE</span>\n"},
      {"256 colours dropped whole, its 31 too", "\x1B[38;5;31mA\x1B[48;5;42mB", "AB\n"},
      {"bright colours dropped", "\x1B[91mA\x1B[104mB\x1B[38mC", "ABC\n"},
      {"cursor move and other sequences shown as glyphs", "\x1B[1;1HA\x1B[6n\x1B]0;t\x07",
       "←[1;1HA←[6n←]0;t•\n"},
      {"a colour sequence in the plain newspaper is text", "\x1B[31mred", "←[31mred\n", Newspaper::plain},
      {"colour clear-screen line left out", "\x1B[2J\r\n-\xAF QUIREL\r\n", "-» QUIREL\n"},
      {"plain clear-screen line left out", "\x0C\r\n-\r\n", "-\n", Newspaper::plain},
      {"clear-screen later is text", "a\r\n\x1B[2J", "a\n←[2J\n"},
      {"colour end mark", "\x1B[40m\x1B[37m\x10", "<span class=\"f7 b0\">►</span>\n"},
      {"empty newspaper", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(page_text(c.bytes, c.newspaper), c.text) << "case: " << c.name;
}

// A block may end inside a sequence or between CR and LF, so the conversion has to carry its state
// from one convert() to the next. Cutting at each offset in turn reaches all those places.
TEST(HtmlConversion, SameWhereverTheBlocksSplit) {
  const std::string bytes = "\x1B[2J\r\n\x1B[44m\x1B[33m\xC9<&\r\na\rb\x1B[0;1m\x1B[38;5;31mX\x1B[?1049h\r\n\x10";
  // The uncut page is the measure here. Whether that page is itself right is left to the cases
  // above.
  const std::string whole = page_text(bytes);
  // The cuts at 0 and at the full size make one of the two blocks empty. The full size is the last
  // offset substr() accepts; one more would throw.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    // A new conversion for each cut, so that no colours or half-read sequence pass from one round
    // to the next.
    HtmlConversion conversion(Newspaper::colour);
    std::string out;
    conversion.convert(std::string_view(bytes).substr(0, cut), &out);
    conversion.convert(std::string_view(bytes).substr(cut), &out);
    conversion.finish(&out);
    EXPECT_EQ(out, whole) << "cut at: " << cut;
  }
}

// Unlike the newspaper's bytes, the title is read as UTF-8: C3 A9 is é. A byte that does not
// decode, a character cut short and a control byte, tab included, each show as U+FFFD.
TEST(HtmlPage, TitleIsEscapedAndUtf8) {
  struct Case {
    std::string title, shown;
  } cases[] = {
      {"Board news", "Board news"},
      {"<b>&\"'</b>", "&lt;b&gt;&amp;&quot;&#39;&lt;/b&gt;"},
      {"Caf\xC3\xA9 \xE2\x95\x94", "Café ╔"},
      {"bad \xFF byte, cut \xC3", "bad \uFFFD byte, cut \uFFFD"},
      {"bell\x07 tab\t", "bell\uFFFD tab\uFFFD"},
  };
  for (const Case& c : cases) {
    std::string head = html_page_head(c.title);
    // Searching with both tags around the title pins it from end to end; the rest of the head may
    // change without breaking this test.
    EXPECT_NE(head.find("<title>" + c.shown + "</title>"), std::string::npos) << "title: " << c.title << "\n" << head;
  }
}

}  // namespace
}  // namespace quirel

/*
 * Checks the code page 437 table in both directions and the two encoders built around Unicode code
 * points. The table gives the glyph shown for a byte, and byte_of goes back only where the byte is
 * no control byte. append_character is more lenient: it falls back to a near form, a question mark
 * or no byte at all, so an article's character can still be written. Both append functions add to
 * a string they are given, and small helpers hand them an empty one to see the output of a single
 * character.
 */
#include "text/cp437.h"

#include <cstdint>
#include <set>

#include <gtest/gtest.h>

namespace quirel::cp437 {
namespace {

// A code point as a number, for GoogleTest to print.
std::uint32_t cp(char32_t c) { return c; }

std::string utf8(char32_t c) {
  std::string out;
  append_utf8(c, &out);
  return out;
}

// The result may be empty, as for a combining accent, or several bytes, as the three dots of an
// ellipsis.
std::string converted(char32_t c) {
  std::string out;
  append_character(c, &out);
  return out;
}

// Control bytes are looked up as what the screen shows, so 0x0D is the note and not a carriage
// return.
TEST(Cp437, GlyphsOfTheLayoutAndOfTheText) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  } cases[] = {
      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCD, U'═'}, {0xB9, U'╣'}, {0xCC, U'╠'},
      {0xAF, U'»'}, {0x10, U'►'}, {0x01, U'☺'}, {0x0D, U'♪'}, {0x1A, U'→'}, {0x7F, U'⌂'}, {0x41, U'A'},
      {0x80, U'Ç'}, {0x82, U'é'}, {0x84, U'ä'}, {0x9A, U'Ü'}, {0xA5, U'Ñ'}, {0xAB, U'½'}, {0xB0, U'░'},
      {0xB3, U'│'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xF9, U'∙'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp(glyphs[c.byte]), cp(c.glyph)) << "byte: " << int(c.byte);
}

// Every byte shows a glyph of its own, and none is a C1 control or a
// surrogate, which a typing slip in the table would give.
TEST(Cp437, EveryByteHasADistinctPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t g = glyphs[b];
    // insert reports false in `second` when an earlier byte already had this glyph.
    EXPECT_TRUE(seen.insert(g).second) << "byte: " << b;
    // Byte 0 is exempt from this lower bound only; the other checks still apply to it.
    if (b > 0) {
      EXPECT_GE(cp(g), cp(U' ')) << "byte: " << b;
    }
    // The no-break space of byte 0xFF is U+00A0, the first code point past this range.
    EXPECT_FALSE(g >= 0x80 && g < 0xA0) << "byte: " << b;
    EXPECT_FALSE(g >= 0xD800 && g < 0xE000) << "byte: " << b;
  }
}

// The way back gives every byte from its glyph, except the control bytes,
// which a text stream or a terminal may act on.
TEST(Cp437, ByteOfTurnsEveryGlyphBackIntoItsByte) {
  for (int b = 1; b < 256; ++b) {
    std::optional<unsigned char> back = byte_of(glyphs[b]);
    if (b < 0x20 || b == 0x7F) {
      EXPECT_FALSE(back) << "byte: " << b;
    } else {
      // ASSERT stops the test here, since reading an empty optional on the next line would be
      // undefined.
      ASSERT_TRUE(back) << "byte: " << b;
      EXPECT_EQ(*back, b) << "byte: " << b;
    }
  }
  // ASCII code points, controls included, are their own bytes: U+001A gives 0x1A, while the arrow
  // that byte 0x1A shows gives nothing.
  for (char32_t ascii = 0; ascii < 0x80; ++ascii) EXPECT_EQ(byte_of(ascii), ascii) << "code point: " << cp(ascii);
  for (char32_t absent : {U'€', U'ø', U'Ł', U'中', U'😀', char32_t(0x80), char32_t(0x10FFFF)})
    EXPECT_FALSE(byte_of(absent)) << "code point: " << cp(absent);
}

TEST(Cp437, ArticleCharactersBecomeBytesOrTheirNearestForm) {
  struct Case {
    const char* name;
    char32_t c;
    std::string bytes;
  } cases[] = {
      {"box corner", U'╔', "\xC9"},
      {"double rule", U'═', "\xCD"},
      {"accent", U'é', "\x82"},
      {"capital umlaut", U'Ö', "\x99"},
      {"half", U'½', "\xAB"},
      {"shade", U'░', "\xB0"},
      {"pointer, whose glyph byte is the end mark", U'►', ">"},
      {"pointer left", U'◄', "<"},
      {"smiley", U'☺', ":)"},
      {"up arrow", U'↑', "^"},
      {"down arrow", U'↓', "v"},
      {"double exclamation", U'‼', "!!"},
      {"bar", U'▬', "-"},
      {"heart", U'♥', "?"},
      {"pilcrow", U'¶', "?"},
      {"section sign", U'§', "?"},
      {"house, the glyph of 0x7F", U'⌂', "?"},
      {"left single quote", U'‘', "'"},
      {"right single quote", U'’', "'"},
      {"left double quote", U'“', "\""},
      {"right double quote", U'”', "\""},
      {"en dash", U'–', "-"},
      {"em dash", U'—', "-"},
      {"minus sign", U'−', "-"},
      {"ellipsis", U'…', "..."},
      {"no-break space", U'\u00A0', " "},
      {"narrow no-break space", U'\u202F', " "},
      {"bullet, whose glyph byte is the bell", U'•', "\xF9"},
      {"right arrow, whose glyph byte is Ctrl-Z", U'→', "->"},
      {"left arrow, whose glyph byte is ESC", U'←', "<-"},
      {"note, whose glyph byte is CR", U'♪', "?"},
      {"byte-order mark", U'\uFEFF', ""},
      {"combining acute", U'\u0301', ""},
      {"euro", U'€', "?"},
      {"emoji", U'😀', "?"},
      {"ideograph", U'中', "?"},
      {"ascii", U'A', "A"},
      {"tab", U'\t', "\t"},
      {"ctrl-z stays ctrl-z", U'\x1A', "\x1A"},
  };
  for (const Case& c : cases) EXPECT_EQ(converted(c.c), c.bytes) << "case: " << c.name;
}

// No glyph of a control byte turns back into a control byte, whatever its
// nearest form.
TEST(Cp437, GlyphsOfControlBytesBecomeNoControlByte) {
  // The step jumps from 0x1F to 0x7F, so the loop visits 1 to 0x1F and then 0x7F, and ends at
  // 0x80.
  for (int b = 1; b < 0x80; b = b == 0x1F ? 0x7F : b + 1) {
    std::string bytes = converted(glyphs[b]);
    // Without this check a glyph that was dropped would pass, as the loop below would have no byte
    // to look at.
    EXPECT_FALSE(bytes.empty()) << "byte: " << b;
    // The byte must be unsigned: where char is signed, 0xF9 from the bullet would be negative and
    // fail the comparison.
    for (unsigned char c : bytes) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte: " << b << " gives " << int(c);
  }
}

// U+07FF and U+FFFF are the last code points of two and three bytes. For é, U+00E9, the upper bits
// 00011 go into 0xC3 and the lower six, 101001, into 0xA9.
TEST(Cp437, Utf8EncodingOfOneToFourBytes) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'é'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'╔'), "\xE2\x95\x94");
  EXPECT_EQ(utf8(U'😀'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8(char32_t(0x7FF)), "\xDF\xBF");
  EXPECT_EQ(utf8(char32_t(0xFFFF)), "\xEF\xBF\xBF");
}

}  // namespace
}  // namespace quirel::cp437

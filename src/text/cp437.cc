#include "text/cp437.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quirel::cp437 {
namespace {

// The glyphs of the control bytes 0x00 to 0x1F.
constexpr char32_t control_glyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00  ☺☻♥♦♣♠•
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08 ◘○◙♂♀♪♫☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10 ►◄↕‼¶§▬↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18 ↑↓→←∟↔▲▼
};

// The glyph of 0x7F.
constexpr char32_t house = 0x2302;  // ⌂

// The upper half, 0x80 to 0xFF.
constexpr char32_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80 Çüéâäàåç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88 êëèïîìÄÅ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90 ÉæÆôöòûù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98 ÿÖÜ¢£¥₧ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0 áíóúñÑªº
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8 ¿⌐¬½¼¡«»
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0 ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8 ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0 └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8 ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0 ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8 ╪┘┌█▄▌▐▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0 αßΓπΣσµτ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8 ΦΘΩδ∞φε∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0 ≡±≥≤⌠⌡÷≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8 °∙·√ⁿ²■ 
};

constexpr std::array<char32_t, 256> make_glyphs() {
  std::array<char32_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    table[b] = b < 0x20 ? control_glyphs[b] : b < 0x7F ? char32_t(b) : b == 0x7F ? house : upper_half[b - 0x80];
  return table;
}

constexpr std::array<char32_t, 256> table = make_glyphs();

struct Entry {
  char32_t code_point;
  unsigned char byte;
};

// The characters beyond ASCII that have a byte: the glyphs of the upper half,
// sorted by code point. The glyphs of the control bytes (0x01 to 0x1F, 0x7F)
// have none: a text stream or a caller's terminal may act on any of those
// bytes (the bell, a line end, Ctrl-Z that ends a text stream, ESC, the end
// mark 0x10), so an article character never becomes one through its glyph.
constexpr std::array<Entry, 128> reverse = [] {
  std::array<Entry, 128> entries{};
  for (int b = 0x80; b < 256; ++b) entries[b - 0x80] = {table[b], static_cast<unsigned char>(b)};
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.code_point < b.code_point; });
  return entries;
}();

struct Substitute {
  char32_t code_point;
  std::string_view text;
};

// Typographic characters that code page 437 lacks, or has only as the glyph
// of a control byte, by their nearest form. Sorted by code point. The other
// glyphs of the control bytes (♥ ♦ ♣ ♠, ♪, ◘, ○, ¶, §, ⌂ and the like) have
// no ASCII form and become "?".
constexpr Substitute substitutes[] = {
    {0x00A0, " "},     // no-break space
    {0x00A9, "(c)"},   // ©
    {0x00AD, ""},      // soft hyphen
    {0x00AE, "(R)"},   // ®
    {0x03B2, "\xE1"},  // β as ß
    {0x03BC, "\xE6"},  // μ as µ
    {0x2002, " "},     // en space
    {0x2003, " "},     // em space
    {0x2004, " "},     {0x2005, " "}, {0x2006, " "}, {0x2007, " "}, {0x2008, " "},
    {0x2009, " "},     // thin space
    {0x200A, " "},     // hair space
    {0x200B, ""},      // zero width space
    {0x200C, ""},      {0x200D, ""},
    {0x2010, "-"},     // hyphen
    {0x2011, "-"},     // non-breaking hyphen
    {0x2012, "-"},     // figure dash
    {0x2013, "-"},     // – en dash
    {0x2014, "-"},     // — em dash
    {0x2015, "-"},     // horizontal bar
    {0x2018, "'"},     // ‘
    {0x2019, "'"},     // ’
    {0x201A, "'"},     // ‚
    {0x201B, "'"},     // ‛
    {0x201C, "\""},    // “
    {0x201D, "\""},    // ”
    {0x201E, "\""},    // „
    {0x201F, "\""},    // ‟
    {0x2022, "\xF9"},  // • as ∙ (the bullet glyph's byte is the bell)
    {0x2026, "..."},   // …
    {0x202F, " "},     // narrow no-break space
    {0x2032, "'"},     // ′
    {0x2033, "\""},    // ″
    {0x2039, "<"},     // ‹
    {0x203A, ">"},     // ›
    {0x203C, "!!"},    // ‼
    {0x2060, ""},      // word joiner
    {0x2122, "TM"},    // ™
    {0x2126, "\xEA"},  // Ω (ohm) as Ω
    {0x2190, "<-"},    // ← (its glyph's byte is ESC)
    {0x2191, "^"},     // ↑
    {0x2192, "->"},    // → (its glyph's byte ends a text stream)
    {0x2193, "v"},     // ↓
    {0x2194, "<->"},   // ↔
    {0x2211, "\xE4"},  // ∑ as Σ
    {0x2212, "-"},     // − minus sign
    {0x25AC, "-"},     // ▬
    {0x25B2, "^"},     // ▲
    {0x25B6, ">"},     // ▶
    {0x25BA, ">"},     // ► (its glyph's byte is the end mark)
    {0x25BC, "v"},     // ▼
    {0x25C0, "<"},     // ◀
    {0x25C4, "<"},     // ◄
    {0x263A, ":)"},    // ☺
    {0x263B, ":)"},    // ☻
    {0xFEFF, ""},      // zero width no-break space
};

static_assert(std::is_sorted(std::begin(substitutes), std::end(substitutes),
                             [](const Substitute& a, const Substitute& b) { return a.code_point < b.code_point; }));

constexpr bool combining_accent(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

const std::array<char32_t, 256> glyphs = table;

std::optional<unsigned char> byte_of(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  auto it = std::lower_bound(reverse.begin(), reverse.end(), c,
                             [](const Entry& e, char32_t value) { return e.code_point < value; });
  if (it == reverse.end() || it->code_point != c) return std::nullopt;
  return it->byte;
}

void append_character(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
    return;
  }
  auto sub = std::lower_bound(std::begin(substitutes), std::end(substitutes), c,
                              [](const Substitute& s, char32_t value) { return s.code_point < value; });
  if (sub != std::end(substitutes) && sub->code_point == c) {
    out->append(sub->text);
    return;
  }
  if (combining_accent(c)) return;
  if (std::optional<unsigned char> b = byte_of(c)) {
    out->push_back(static_cast<char>(*b));
    return;
  }
  out->push_back('?');
}

void append_utf8(char32_t c, std::string* out) {
  auto put = [out](std::uint32_t v) { out->push_back(static_cast<char>(v)); };
  std::uint32_t v = c;
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

std::string printable_utf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F)
      out.push_back('?');
    else
      append_utf8(glyphs[b], &out);
  }
  return out;
}

}  // namespace quirel::cp437

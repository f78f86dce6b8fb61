// Code page 437, the character set of the newspapers: the glyph that each of
// its 256 bytes shows, and the way back from a Unicode character to a byte.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quirel::cp437 {

// The Unicode character that byte b shows on a PC screen, for every b. The
// bytes below 0x20 and 0x7F show their glyphs (0x01 ☺, 0x10 ►, 0x1A →); 0x00
// shows nothing and stands for U+0000.
extern const std::array<char32_t, 256> glyphs;

// The byte of `c` in code page 437: ASCII as itself, and every glyph of the
// upper half (0x80 to 0xFF) as its byte. The glyphs of the control bytes
// (0x01 to 0x1F, 0x7F: ☺, ►, ⌂ ...) have no byte here: a text stream or a
// caller's terminal may act on those bytes. None when code page 437 does not
// have the character.
std::optional<unsigned char> byte_of(char32_t c);

// What an article character becomes in code page 437: its byte, or the
// nearest form of a common typographic character (‘ ’ become ', “ ” ",
// – — -, … ..., a non-breaking space a blank, a combining accent nothing,
// ► >, ↑ ^, ☺ :)), or "?" for anything else, so that no character but an
// ASCII one ever becomes a control byte. Appends to *out.
void append_character(char32_t c, std::string* out);

// Appends the UTF-8 encoding of `c` to *out.
void append_utf8(char32_t c, std::string* out);

// `text` (code page 437 bytes) in UTF-8, each byte as its glyph, but the
// control bytes (0x00 to 0x1F, 0x7F) as "?": for a log line or a report that
// must never carry an escape sequence or a bell.
std::string printable_utf8(std::string_view text);

}  // namespace quirel::cp437

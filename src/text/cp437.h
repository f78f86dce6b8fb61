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

// The byte of `c` in code page 437: ASCII as itself, and every other
// character of the table above as its byte, except the glyphs whose bytes
// act as controls in a text stream or on a caller's terminal (0x07 to 0x0D,
// 0x1A, 0x1B), which have no byte here. None when code page 437 does not
// have the character.
std::optional<unsigned char> byte_of(char32_t c);

// What an article character becomes in code page 437: its byte, or the
// nearest form of a common typographic character (‘ ’ become ', “ ” ",
// – — -, … ..., a non-breaking space a blank, a combining accent nothing),
// or "?" for anything else. Appends to *out.
void append_character(char32_t c, std::string* out);

// Appends the UTF-8 encoding of `c` to *out.
void append_utf8(char32_t c, std::string* out);

}  // namespace quirel::cp437

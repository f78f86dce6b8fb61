// Small operations on the byte texts that the readers of QUIREL share. A
// text is a std::string of code page 437 bytes; a line end is 0x0A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quirel {

class TextReader;

// Reads at most n - 1 characters from `stream` into *buffer, stopping early
// after a line end, which stays in the text. A zero byte ends the text: what
// follows it in the same read is consumed but not kept. Returns false, and
// leaves *buffer as it was, when the stream yields no character at all (its
// end, or a failed read). n is at least 1; a read of size 1 takes nothing and
// gives the empty text.
bool bounded_read(std::string* buffer, std::size_t n, TextReader* stream);

// The number at the start of `text`: blanks and tabs skipped, one optional
// sign, then decimal digits up to the first other character; no digits give
// 0. A value beyond the signed 16-bit range is held at -32768 or 32767.
std::int16_t decimal_value(std::string_view text);

// decimal_value's number, or none when no digit follows the blanks and the
// sign.
std::optional<std::int16_t> decimal_number(std::string_view text);

// Ends *text before its first line end; a text without one is left as it is.
void cut_at_newline(std::string* text);

// The position of the first occurrence of `needle` in `text`, or npos. An
// empty text has no position and yields npos whatever the needle; an empty
// needle matches at the start of any non-empty text.
std::size_t find_text(std::string_view needle, std::string_view text);

// Removes the first occurrence of `needle` from *text. False, with *text
// unchanged, when `needle` does not occur (find_text's rules).
bool delete_text(std::string_view needle, std::string* text);

// At most `length` characters of `text` from `start` on (fewer at its end).
std::string copy_substring(std::string_view text, std::size_t start, std::size_t length);

// `text` with every control byte (0x00-0x1F and 0x7F) shown as '?', so that a
// name or a headline written to a screen or a log cannot move the cursor,
// ring the bell or start an escape sequence. Other bytes are kept.
std::string printable(std::string_view text);

}  // namespace quirel

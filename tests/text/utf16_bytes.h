// Articles in UTF-16, as an editor saves "Unicode" text, for the tests of
// their conversion: the code units of a UTF-8 text, and their bytes.
#pragma once

#include <string>
#include <string_view>

namespace quirel::testing {

// The UTF-16 code units of `utf8`, which must be well-formed UTF-8.
inline std::u16string utf16_units(std::string_view utf8) {
  std::u16string text;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    if (code >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
  }
  return text;
}

// `text` in UTF-16, little or big endian, after its byte-order mark unless
// `mark` is false.
inline std::string utf16(std::u16string_view text, bool big_endian, bool mark = true) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  };
  if (mark) put(u'\uFEFF');
  for (char16_t unit : text) put(unit);
  return bytes;
}

}  // namespace quirel::testing

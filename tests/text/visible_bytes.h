// Bytes shown for a failing test's message: printable ASCII as it is, every
// other byte as <XX>, long texts shortened with their length.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace quirel::testing {

inline std::string visible(std::string_view bytes, std::size_t shown = 60) {
  std::string out;
  for (unsigned char c : bytes.substr(0, shown)) {
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  if (bytes.size() > shown) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// Equal bytes, or a short message showing where the two first differ.
inline ::testing::AssertionResult same_bytes(std::string_view got, std::string_view want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  std::size_t from = at > 20 ? at - 20 : 0;
  return ::testing::AssertionFailure() << "bytes differ at offset " << at << " (got " << got.size() << " bytes, want "
                                       << want.size() << ")\n  got:  ..." << visible(got.substr(from), 50)
                                       << "\n  want: ..." << visible(want.substr(from), 50);
}

}  // namespace quirel::testing

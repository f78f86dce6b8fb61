// The colour prefix and the measures of the box.
#include "newspaper/layout.h"

#include <gtest/gtest.h>

#include "text/visible_bytes.h"

namespace quirel {
namespace {

// The background is written first, after a "4", then the foreground after a "3". The numbers are
// not held to a range: 12 gives "412" and -1 gives "4-1".
TEST(Layout, ColourPrefixWritesBothNumbersInPlainDecimal) {
  struct Case {
    ColourPair pair;
    std::string prefix;
  };
  const Case cases[] = {
      {{4, 3}, "\x1B[44m\x1B[33m"},    {{0, 7}, "\x1B[40m\x1B[37m"},     {{9, 9}, "\x1B[49m\x1B[39m"},
      {{-1, 8}, "\x1B[4-1m\x1B[38m"},  {{0, -32768}, "\x1B[40m\x1B[3-32768m"}, {{12, 0}, "\x1B[412m\x1B[30m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layout::colour_prefix(c.pair), c.prefix) << "pair: " << c.pair.background << "/" << c.pair.foreground;
}

// For a headline of 4 the sum is 7 + 1 + 4 + 1 + 2 = 15, which leaves 63 trailing rules to make
// 78.
TEST(Layout, TheMiddleLineReachesColumn77) {
  for (std::size_t length = 0; length <= layout::headline_limit; ++length)
    EXPECT_EQ(7 + 1 + length + 1 + 2 + layout::trailing_rules(length), 78u) << "headline length " << length;
}

}  // namespace
}  // namespace quirel

// The shared text helpers: the bounded read, the decimal value, and the small
// operations that take a line apart.
#include "text/string_helpers.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/text_reader.h"
#include "platform/file_stream.h"
#include "platform/memory_env.h"
#include "text/visible_bytes.h"

namespace quirel {
namespace {

// An empty string in `reads` means the read returned true with an empty text, which differs from
// "(nothing)".
struct BoundedCase {
  const char* name;
  std::string raw;                // the file
  std::size_t n;                  // the size of every read
  std::vector<std::string> reads; // what each read gives; "(nothing)" when it returns false
};

// With size 3, "12\r\n" gives "12" first, since two characters fill the limit, and the line end
// comes alone in the next read. A zero byte cuts the text but not the read: "ab\0cd\n" gives "ab",
// and the following read starts at the next line. At size 5 the zero byte is the fourth and last
// character taken, so "de\n" is left for the next read.
TEST(BoundedRead, TakesAtMostNMinusOneCharactersAndStopsAfterALineEnd) {
  const BoundedCase cases[] = {
      {"one digit and its line end, size 3", "5\r\n", 3, {"5\n", "(nothing)"}},
      {"two digits leave the line end", "12\r\n", 3, {"12", "\n", "(nothing)"}},
      {"CR LF counts as one character", "ab\r\ncd", 4, {"ab\n", "cd", "(nothing)"}},
      {"a lone CR counts as a character", "a\rb\n", 3, {"a\r", "b\n", "(nothing)"}},
      {"a long line is split", "abcdefg\n", 4, {"abc", "def", "g\n", "(nothing)"}},
      {"empty lines", "\n\n", 80, {"\n", "\n", "(nothing)"}},
      {"size 1 takes nothing, even at the end", "", 1, {"", ""}},
      {"size 1 takes nothing", "ab", 1, {"", ""}},
      {"empty file", "", 80, {"(nothing)", "(nothing)"}},
      {"Ctrl-Z ends the reads", "ab\x1A" "cd\n", 80, {"ab", "(nothing)"}},
      {"a zero byte ends the text; the rest of the read is consumed",
       std::string("ab\0cd\nef\n", 9), 80, {"ab", "ef\n", "(nothing)"}},
      {"a line that begins with a zero byte gives the empty text", std::string("\0x\ny\n", 5), 80, {"", "y\n"}},
      {"a zero byte at the size limit", std::string("abc\0", 4) + "de\n", 5, {"abc", "de\n"}},
  };
  for (const BoundedCase& c : cases) {
    testing::MemoryEnv env;
    env.files["F"] = c.raw;
    File file;
    ASSERT_TRUE(File::open_read(&env, "F", &file).ok());
    // The reader takes over the file through FileSource, so `file` must not be used after the
    // move.
    TextReader reader(std::make_unique<FileSource>(std::move(file)));
    // All reads of a case share one reader, and each starts where the one before stopped, so their
    // order matters.
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      // The preset text shows whether a read replaced the buffer or left it alone.
      std::string buffer = "(earlier)";
      bool got = bounded_read(&buffer, c.n, &reader);
      if (c.reads[i] == "(nothing)") {
        EXPECT_FALSE(got) << "case: " << c.name << ", read " << i;
        EXPECT_EQ(buffer, "(earlier)") << "case: " << c.name << ", read " << i << ": the buffer is kept";
      } else {
        EXPECT_TRUE(got) << "case: " << c.name << ", read " << i;
        EXPECT_EQ(testing::visible(buffer), testing::visible(c.reads[i])) << "case: " << c.name << ", read " << i;
      }
    }
  }
}

// Opening an unreadable file succeeds here and the failure comes only with the first read.
// bounded_read returns false just as at the end of the file, so a caller has to ask failed() to
// tell the two apart.
TEST(BoundedRead, AFailedReadReturnsNothingAndKeepsTheBuffer) {
  testing::MemoryEnv env;
  env.files["F"] = "text\r\n";
  env.unreadable.insert("F");
  File file;
  ASSERT_TRUE(File::open_read(&env, "F", &file).ok());
  TextReader reader(std::make_unique<FileSource>(std::move(file)));
  std::string buffer = "(earlier)";
  EXPECT_FALSE(bounded_read(&buffer, 80, &reader));
  EXPECT_EQ(buffer, "(earlier)");
  EXPECT_FALSE(reader.at_end());
  EXPECT_TRUE(reader.failed());
}

// Blanks and tabs are skipped, then at most one sign, and a digit must follow at once. Values out
// of range stop at the nearest limit and do not wrap: 65537 gives 32767, not 1. decimal_value
// returns 0 both for "-0" and for a text without a number; only decimal_number tells them apart.
TEST(DecimalValue, ReadsTheNumberAtTheStartAndHoldsItInSixteenBitsOrFindsNone) {
  struct Case {
    std::string text;
    int value;
    bool number = true;  // a digit follows the blanks and the sign
  };
  const Case cases[] = {
      {" \t-7", -7},
      {"\n5", 0, false},
      {"--5", 0, false},
      {"+-5", 0, false},
      {"+5", 5},
      {"- 5", 0, false},
      {"\v5", 0, false},  // only blanks and tabs are skipped
      {"\r5", 0, false},
      {"", 0, false},
      {"-", 0, false},
      {"abc", 0, false},
      {"12abc", 12},
      {"14\n", 14},
      {"7 ", 7},
      {"0042", 42},
      {"-0", 0},
      {"1000", 1000},
      {"32767", 32767},
      {"32768", 32767},
      {"65536", 32767},
      {"65537", 32767},
      {"99999999999999999999", 32767},
      {"-32767", -32767},
      {"-32768", -32768},
      {"-32769", -32768},
      {"-65535", -32768},
      {"-99999999999999999999", -32768},
      {std::string("1\0" "2", 3), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimal_value(c.text), c.value) << "text: " << testing::visible(c.text);
    std::optional<std::int16_t> number = decimal_number(c.text);
    EXPECT_EQ(number.has_value(), c.number) << "text: " << testing::visible(c.text);
    if (number) {
      EXPECT_EQ(*number, c.value) << "text: " << testing::visible(c.text);
    }
  }
}

// Only the newline and what follows it go, so "a\r\n" keeps its carriage return. A text without a
// newline stays as it is.
TEST(CutAtNewline, EndsTheTextBeforeItsFirstLineEnd) {
  struct Case {
    std::string text;
    std::string cut;
  };
  const Case cases[] = {
      {"Y\n", "Y"}, {"abc", "abc"}, {"\n", ""}, {"", ""}, {"a\nb\nc", "a"}, {"a\r\n", "a\r"}, {"\x1B[2J\x0C", "\x1B[2J\x0C"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    cut_at_newline(&text);
    EXPECT_EQ(text, c.cut) << "text: " << testing::visible(c.text);
  }
}

// In the first case six spaces, four box bytes and two more spaces come before the marker, hence
// 12. An empty needle stands at 0 in a text with characters but is not found in an empty text,
// unlike with std::string_view::find, which gives 0 there.
TEST(FindText, GivesTheFirstPositionWhereTheWholeNeedleStands) {
  constexpr std::size_t none = std::string_view::npos;
  struct Case {
    std::string needle;
    std::string text;
    std::size_t at;
  };
  const Case cases[] = {
      {"Date: ", "      \xC9\xCD\xCD\xBB  Date: 6-1-91  Time: 3:45 PM", 12},
      {"Date: ", "line ends right after Date:", none},
      {"Date: ", "Date: first Date: second", 0},
      {"", "", none},
      {"Date: ", "", none},
      {"", "x", 0},
      {"ab", "a", none},
      {"aa", "aaa", 0},
      {"bc", "abcbc", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_text(c.needle, c.text), c.at) << "needle: " << testing::visible(c.needle)
                                                  << ", text: " << testing::visible(c.text);
}

// The result tells whether the needle was found, not whether the text changed: an empty needle in
// "abc" returns true and removes nothing. As with find_text, it is not found in an empty text.
TEST(DeleteText, RemovesTheFirstOccurrenceOnly) {
  struct Case {
    const char* name;
    std::string needle;
    std::string text;
    bool found;
    std::string after;
  };
  const std::string box_top = "      \xC9\xCD\xCD\xBB  Date: 6-1-91  Time: 3:45 PM";
  const Case cases[] = {
      {"the marker of a box top", "Date: ", box_top, true, "      \xC9\xCD\xCD\xBB  6-1-91  Time: 3:45 PM"},
      {"the first of two", "ab", "xabyab", true, "xyab"},
      {"the first two characters", copy_substring("12-25-91", 0, 2), "12-25-91", true, "-25-91"},
      {"a 3-character copy of a 2-character text", copy_substring("25", 0, 3), "25", true, ""},
      {"a copy of the empty text in the empty text", copy_substring("", 0, 2), "", false, ""},
      {"absent", "zz", "abc", false, "abc"},
      {"an empty needle removes nothing", "", "abc", true, "abc"},
      {"an empty needle in an empty text", "", "", false, ""},
  };
  for (const Case& c : cases) {
    // delete_text works in place, so it gets a copy and the case stays intact.
    std::string text = c.text;
    EXPECT_EQ(delete_text(c.needle, &text), c.found) << "case: " << c.name;
    EXPECT_EQ(testing::visible(text), testing::visible(c.after)) << "case: " << c.name;
  }
}

// A start at or past the end gives the empty text, where std::string::substr would throw for 9 in
// "abc". A length that reaches past the end is cut to what is there.
TEST(CopySubstring, CopiesAtMostLengthCharactersFromStart) {
  struct Case {
    std::string text;
    std::size_t start, length;
    std::string copy;
  };
  const Case cases[] = {
      {"abc", 0, 8, "abc"}, {"abcdef", 0, 2, "ab"}, {"abcdef", 2, 3, "cde"}, {"abc", 3, 2, ""},
      {"abc", 9, 2, ""},    {"", 0, 8, ""},         {"abc", 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copy_substring(c.text, c.start, c.length), c.copy)
        << "text: " << c.text << ", start " << c.start << ", length " << c.length;
}

}  // namespace
}  // namespace quirel

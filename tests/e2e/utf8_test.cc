// Articles saved in UTF-8, run through the built binary: the newspapers
// hold their code page 437 bytes, the box fits the headline's code page 437
// length, and articles in code page 437 or ASCII come out as before.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "text/utf16_bytes.h"

namespace quirel::e2e {
namespace {

const std::string rule = "\xCD";

struct Newspaper {
  std::vector<std::string> plain;
  std::vector<std::string> colour;
};

// Runs quirel on `article` (as article.txt) on a first run, without
// clear-screen line; returns both newspapers' lines.
Newspaper post(const std::string& article) {
  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  box.write("article.txt", article);
  Result result = run_quirel(box.dir(), {"article.txt"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  std::string plain = box.read("NEWS.BBS");
  std::string colour = box.read("NEWS.CLR");
  expect_pair_in_step(plain, colour);
  return {split_lines(plain), split_lines(colour)};
}

// `lines` with each box top's stamp (from "Date: " on) left out: two runs a
// moment apart may fall in two minutes.
std::vector<std::string> without_stamps(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    std::size_t stamp = line.find("Date: ");
    if (stamp != std::string::npos) line.erase(stamp);
  }
  return lines;
}

// Checks the three box lines (lines 3 to 5 of the plain newspaper) for the
// headline `cp437` of code page 437 bytes.
void expect_box(const Newspaper& paper, const std::string& cp437, const std::string& name) {
  ASSERT_GE(paper.plain.size(), 6u) << "case: " << name;
  std::size_t length = cp437.size();
  EXPECT_TRUE(paper.plain[3].starts_with("      \xC9" + repeat(rule, length + 2) + "\xBB  Date: ")) << "case: " << name;
  EXPECT_EQ(paper.plain[4], repeat(rule, 6) + "\xB9 " + cp437 + " \xCC" + repeat(rule, 68 - length)) << "case: " << name;
  EXPECT_EQ(paper.plain[4].size(), 78u) << "case: " << name;
  EXPECT_EQ(paper.plain[5], "      \xC8" + repeat(rule, length + 2) + "\xBC") << "case: " << name;
}

TEST(E2EUtf8, BundledUtf8ArticleIsPostedInCodePage437) {
  Newspaper paper = post(read_source_file("examples/article-utf8.txt"));
  expect_box(paper, "Caf\x82 night - \xAB price at the swap", "article-utf8.txt");
  const std::vector<std::string> body = {
      "On Friday the users' club meets for \"Caf\x82 M\x81ller\" night... in the back room.",
      "The swap table is open from 8 PM:",
      "  \xDA" + repeat("\xC4", 34) + "\xBF",
      "  \xB3 Disks, cables, manuals: \xAB price  \xB3",
      "  \xB3 Modems \xF2 2400 baud: ask Zo\x89      \xB3",
      "  \xC0" + repeat("\xC4", 34) + "\xD9",
      "Bring your own disks - and a friend. See you there!",
      "",
      "",
  };
  ASSERT_EQ(paper.plain.size(), 6 + body.size());
  for (std::size_t i = 0; i < body.size(); ++i) EXPECT_EQ(paper.plain[6 + i], body[i]) << "body line " << i;
  EXPECT_EQ(paper.colour[6], "\x1B[42m\x1B[35m" + body[0]);
}

TEST(E2EUtf8, HeadlineCutAndLineLengthsCountCodePage437Characters) {
  struct Case {
    const char* name;
    std::string article;
    std::string headline;             // in code page 437
    std::vector<std::string> body;    // the body lines, in code page 437
  } cases[] = {
      {"headline of multi-byte characters only", "½ é ░ ╬ “quoted” ü\n", "\xAB \x82 \xB0 \xCE \"quoted\" \x81", {}},
      {"headline of 40 box characters cut at 35", repeat("═", 40) + "\nbody\n", repeat(rule, 35), {"body"}},
      {"headline cut inside a run of accents", repeat("a", 33) + "éüö\n", repeat("a", 33) + "\x82\x81", {}},
      {"line of 100 box characters split at 79", "Head\n" + repeat("─", 100) + "\n", "Head",
       {repeat("\xC4", 79), repeat("\xC4", 21)}},
      {"ellipsis grows, counted after it", "Wait…\n" + repeat("x", 77) + "…\n", "Wait...",
       {repeat("x", 77) + "..", "."}},
      {"byte-order mark dropped", "\xEF\xBB\xBFHello\r\nWorld\r\n", "Hello", {"World"}},
  };
  for (const Case& c : cases) {
    Newspaper paper = post(c.article);
    expect_box(paper, c.headline, c.name);
    ASSERT_EQ(paper.plain.size(), 6 + c.body.size() + 2) << "case: " << c.name;
    for (std::size_t i = 0; i < c.body.size(); ++i) EXPECT_EQ(paper.plain[6 + i], c.body[i]) << "case: " << c.name;
  }
}

// The glyphs of the control bytes (► is the end mark's byte, ☺ 0x01, → the
// Ctrl-Z that ends a text stream) never reach the newspaper as those bytes.
TEST(E2EUtf8, GlyphsOfControlBytesBecomeAsciiOrQuestionMarks) {
  Newspaper paper = post("\u263A Club news \u25BA\r\n\u25BA Meet at 8 \u263A \u2191\u2193\u25C4 \u00B6\u00A7\u2302\u2665\r\n"
                         "\u2192 still here\r\n");
  expect_box(paper, ":) Club news >", "headline");
  ASSERT_EQ(paper.plain.size(), 10u);
  EXPECT_EQ(paper.plain[6], "> Meet at 8 :) ^v< ????");
  EXPECT_EQ(paper.plain[7], "-> still here");
  for (const std::string& line : paper.plain)
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << int(c) << " in: " << line;
}

TEST(E2EUtf8, CodePage437AndAsciiArticlesAreTakenByteForByte) {
  struct Case {
    const char* name;
    std::string article;
    std::string headline;
    std::vector<std::string> body;
  } cases[] = {
      {"code page 437 box and accents", "\xC9\xCD\xBB Caf\x82 \xAB\r\n\xB0\xB1\xB2 M\x81ller\r\n",
       "\xC9\xCD\xBB Caf\x82 \xAB", {"\xB0\xB1\xB2 M\x81ller"}},
      {"code page 437 that is valid UTF-8 but for one byte", "Caf\xC3\xA9\r\n\x82\r\n", "Caf\xC3\xA9", {"\x82"}},
      {"ascii", "Plain headline\r\nplain body\r\n", "Plain headline", {"plain body"}},
      {"utf-8 only after Ctrl-Z", "Head\r\nbody\r\n\x1A\xC3\xA9", "Head", {"body"}},
  };
  for (const Case& c : cases) {
    Newspaper paper = post(c.article);
    expect_box(paper, c.headline, c.name);
    ASSERT_EQ(paper.plain.size(), 6 + c.body.size() + 2) << "case: " << c.name;
    for (std::size_t i = 0; i < c.body.size(); ++i) EXPECT_EQ(paper.plain[6 + i], c.body[i]) << "case: " << c.name;
  }
}

// What Notepad saves as "Unicode" (UTF-16 little endian) or "Unicode big
// endian", with its byte-order mark, gives the newspaper its UTF-8 form
// gives. A file that is not text in a known form is refused.
TEST(E2EUtf8, Utf16ArticlesArePostedAsTheirUtf8FormAndOtherFilesRefused) {
  const std::string utf8 = read_source_file("examples/article-utf8.txt");
  const std::u16string text = testing::utf16_units(utf8);
  const Newspaper expected = post(utf8);
  for (bool big_endian : {false, true}) {
    Newspaper paper = post(testing::utf16(text, big_endian));
    EXPECT_EQ(without_stamps(paper.plain), without_stamps(expected.plain))
        << (big_endian ? "big endian" : "little endian");
    EXPECT_EQ(without_stamps(paper.colour), without_stamps(expected.colour))
        << (big_endian ? "big endian" : "little endian");
  }

  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  box.write("picture.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\n\0\x01\0\n\0\0\0\n\0", 28));
  Result result = run_quirel(box.dir(), {"picture.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(is_error_line(result.err, "Unable to Read New Article", "picture.txt",
                            "not text in a form QUIREL knows (NUL bytes in most lines)"))
      << result.err;
  EXPECT_FALSE(box.exists("NEWS.BBS"));
}

}  // namespace
}  // namespace quirel::e2e

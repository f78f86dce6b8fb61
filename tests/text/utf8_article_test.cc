/*
 * Follows articles from their raw bytes to code page 437, both through open_article and through
 * the converters alone. open_article settles the form of the file first: UTF-16 by its byte-order
 * mark, UTF-8 if the bytes up to any Ctrl-Z are well formed, otherwise the bytes as they are, with
 * a refusal when NUL bytes stand in most lines. The text stream it returns turns CR LF into one
 * newline and ends at Ctrl-Z. The converters are fed block by block, keep an unfinished character
 * between calls, and need finish after the last block.
 */
#include "text/utf8_article.h"

#include <gtest/gtest.h>

#include "pair/working_files.h"
#include "platform/memory_env.h"
#include "text/utf16_bytes.h"

namespace quirel {
namespace {

using testing::MemoryEnv;
using testing::utf16;

// The article at `path` as its text stream delivers it, opened by
// open_article; the stream closes its file as it goes.
std::string read_article(MemoryEnv* env, const std::string& path) {
  std::unique_ptr<TextReader> stream;
  Status status = open_article(env, path, &stream);
  EXPECT_TRUE(status.ok()) << status.reason;
  // EXPECT_TRUE does not end the function, so this return keeps the loop below from using a stream
  // that was not opened.
  if (!status.ok()) return "<failed>";
  std::string text;
  // `c` is an int so that byte 0xFF stays apart from the negative value that ends the stream.
  for (int c; (c = stream->get()) >= 0;) text.push_back(static_cast<char>(c));
  // The loop also ends on a read error, so this tells a complete text from a broken one.
  EXPECT_FALSE(stream->failed());
  stream.reset();
  EXPECT_EQ(env->open_count(), 0u) << path;
  return text;
}

// The form is decided for the whole file: one stray byte after "Café" leaves the é as its two
// bytes 0xC3 0xA9. A sequence cut by the end or by Ctrl-Z counts as malformed too, while bytes
// after Ctrl-Z do not matter.
TEST(Utf8Article, ConvertsUtf8AndTakesEverythingElseByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"box glyphs", "╔═╗ ║ ╚═╝\r\n", "\xC9\xCD\xBB \xBA \xC8\xCD\xBC\n"},
      {"accents", "Café Bären Ñandú\r\n", "Caf\x82 B\x84ren \xA5" "and\xA3\n"},
      {"signs", "½ ░▒▓ ► £ ±°", "\xAB \xB0\xB1\xB2 > \x9C \xF1\xF8"},
      {"typographic", "‘a’ “b” c–d—e f… g\u00A0h", "'a' \"b\" c-d-e f... g h"},
      {"unmappable", "x€y😀z中", "x?y?z?"},
      {"glyphs of control bytes", "a→b•c♪d☺e⌂", "a->b\xF9" "c?d:)e?"},
      {"byte-order mark dropped", "\xEF\xBB\xBFHeadline\r\nbody", "Headline\nbody"},
      {"byte-order mark before utf-8", "\xEF\xBB\xBF\xC3\xA9", "\x82"},
      {"decomposed accent keeps its letter", "e\xCC\x81t\xC3\xA9", "et\x82"},
      {"CR LF rules after conversion", "é\r\n\r\nà\rb", "\x82\n\n\x85\rb"},
      {"Ctrl-Z ends it, what follows is not looked at", "é\x1A\xFF\xFE", "\x82"},
      {"ascii unchanged", "Plain text\r\nline two\n", "Plain text\nline two\n"},
      {"code page 437 article", "\xC9\xCD\xBB Caf\x82\r\n\xB0\xB1", "\xC9\xCD\xBB Caf\x82\n\xB0\xB1"},
      {"valid utf-8 then one stray byte", "Café \x82", "Caf\xC3\xA9 \x82"},
      {"overlong form", "\xC0\xAF and \xE0\x80\xAF", "\xC0\xAF and \xE0\x80\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"sequence cut at the end", "é\xE2\x95", "\xC3\xA9\xE2\x95"},
      {"sequence cut by Ctrl-Z", "é\xE2\x1A", "\xC3\xA9\xE2"},
      {"multi-byte only after Ctrl-Z", "abc\x1Aé", "abc"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files["a.txt"] = c.bytes;
    EXPECT_EQ(read_article(&env, "a.txt"), c.text) << "case: " << c.name;
    EXPECT_EQ(env.open_count(), 0u) << "case: " << c.name;
  }
}

// A character, or a CR LF, split between two blocks of the file comes out
// as if the file had been read whole.
TEST(Utf8Article, CharactersSplitBetweenReadBlocksComeOutWhole) {
  const std::size_t block = 64 * 1024;
  std::string bytes = "é\n";
  // The fill ends one byte before the boundary, so the first byte of the three-byte ═ closes the
  // block and the other two open the next.
  bytes += std::string(block - 1 - bytes.size(), 'a') + "═";        // ═ across the first boundary
  // The four bytes of 😀 start two before the boundary, two on each side.
  bytes += std::string(2 * block - 2 - bytes.size(), 'b') + "😀é";  // 😀 across the second
  bytes += std::string(3 * block - 1 - bytes.size(), 'c') + "\r\nend";  // CR LF across the third
  // The fills are block - 4 times a, after the 3 bytes of "é\n"; then b from block + 2, where ═
  // ends; then c from 2 * block + 4, where the second é ends.
  std::string text = "\x82\n" + std::string(block - 4, 'a') + "\xCD" + std::string(2 * block - 2 - (block + 2), 'b') +
                     "?\x82" + std::string(3 * block - 1 - (2 * block + 4), 'c') + "\nend";
  MemoryEnv env;
  env.files["a.txt"] = bytes;
  std::string got = read_article(&env, "a.txt");
  ASSERT_EQ(got.size(), text.size());
  // A plain comparison keeps a failure from printing two texts of nearly 200,000 bytes.
  EXPECT_TRUE(got == text);
}

TEST(Utf8Article, ConversionIsTheSameWhereverTheBlocksSplit) {
  const std::string bytes = "\xEF\xBB\xBF“Ça va?” — ½ ░ 😀 \xFF e\xCC\x81 end\xE2\x95";
  std::string whole;
  Utf8ToCp437 once;
  once.convert(bytes, &whole);
  // The sequence cut at the end could still be completed by another block, so it becomes its
  // single "?" only once finish says that none follows.
  once.finish(&whole);
  EXPECT_EQ(whole, "\"\x80" "a va?\" - \xAB \xB0 ? ? e end?");
  // Cuts at 0 and at the full size are included, so an empty block comes first once and last once.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    std::string split;
    Utf8ToCp437 twice;
    twice.convert(std::string_view(bytes).substr(0, cut), &split);
    twice.convert(std::string_view(bytes).substr(cut), &split);
    twice.finish(&split);
    EXPECT_EQ(split, whole) << "cut at: " << cut;
  }
}

// is_utf8 answers for the bytes fed so far and can change with the next block, from false to true
// as here. Only decided makes it final: after Ctrl-Z the 0xFF no longer counts.
TEST(Utf8Article, CheckDecidesAcrossBlocks) {
  Utf8Check check;
  check.feed("abc \xE2\x95");
  EXPECT_FALSE(check.is_utf8());  // a sequence still open
  check.feed("\x94 def");
  EXPECT_TRUE(check.is_utf8());
  EXPECT_FALSE(check.decided());
  check.feed("\x1A\xFF");
  EXPECT_TRUE(check.decided());
  EXPECT_TRUE(check.is_utf8());
}

// A surrogate pair is one character and gives one "?". A lone surrogate gives one as well and does
// not swallow the letter after it.
TEST(Utf8Article, Utf16WithItsByteOrderMarkIsConverted) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string converted;
  } cases[] = {
      {"accents and signs, CR LF", u"Café ½ ░\r\nBären", "Caf\x82 \xAB \xB0\nB\x84ren"},
      {"a pair of surrogates, unmappable", u"a\U0001F600b", "a?b"},
      {"a lone high surrogate", u"a\xD83D" u"b", "a?b"},
      {"a lone low surrogate", u"a\xDE00" u"b", "a?b"},
      {"Ctrl-Z ends it", u"é\x1A more", "\x82"},
  };
  for (const Case& c : cases) {
    for (bool big_endian : {false, true}) {
      MemoryEnv env;
      env.files["a.txt"] = utf16(c.text, big_endian);
      EXPECT_EQ(read_article(&env, "a.txt"), c.converted) << c.name << (big_endian ? ", big endian" : "");
    }
  }
  // Wherever the blocks split, and an odd last byte.
  const std::string bytes = utf16(u"x\U0001F600é\r\n", false) + "\x41";
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    std::string split;
    Utf16ToCp437 conversion(false);
    conversion.convert(std::string_view(bytes).substr(0, cut), &split);
    conversion.convert(std::string_view(bytes).substr(cut), &split);
    conversion.finish(&split);
    // The mark is dropped, the pair gives one "?" and the odd last byte another. CR LF is still
    // two bytes, because joining them is left to the text stream.
    EXPECT_EQ(split, "x?\x82\r\n?") << "cut at: " << cut;
  }
}

// ASCII letters in UTF-16 have a zero byte each, which is what gives away a file without its mark.
// The count goes on past Ctrl-Z, although the text would end there. The strings get explicit
// lengths, since a bare literal would stop at its first NUL.
TEST(Utf8Article, AFileWithNulBytesInMostLinesIsRefusedAsNoText) {
  struct Case {
    const char* name;
    std::string bytes;
    bool refused;
  } cases[] = {
      {"UTF-16 without its mark", utf16(u"Headline\r\nbody\r\n", false, false), true},
      {"NUL in two lines of three", std::string("a\0b\nc\0d\ne\n", 11), true},
      {"NUL in one line of three", std::string("a\0b\ncd\ne\n", 10), false},
      {"NUL in the one line", std::string("head\0", 5), true},
      {"NUL after Ctrl-Z too", std::string("x\n\x1A\0\n\0\n", 8), true},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.files["a.txt"] = c.bytes;
    // Declared after `env`, the stream is destroyed before the environment its file came from.
    std::unique_ptr<TextReader> stream;
    Status status = open_article(&env, "a.txt", &stream);
    EXPECT_EQ(!status.ok(), c.refused) << c.name << ": " << status.reason;
    if (c.refused) {
      EXPECT_EQ(status.reason, "not text in a form QUIREL knows (NUL bytes in most lines)") << c.name;
      // Checked for refusals only, since an accepted article may still hold its file open through
      // the stream.
      EXPECT_EQ(env.open_count(), 0u) << c.name;
    }
  }
}

// The unreadable file fails in open_article itself, not at the first get. One pointer serves all
// three calls and must still be null at the end, so no failure may hand out a stream.
TEST(Utf8Article, AnArticleThatCannotBeReadLeavesNothingOpen) {
  MemoryEnv env;
  std::unique_ptr<TextReader> stream;
  EXPECT_TRUE(open_article(&env, "missing.txt", &stream).is_not_found());
  env.files["bad.txt"] = "é";
  env.unreadable.insert("bad.txt");
  EXPECT_FALSE(open_article(&env, "bad.txt", &stream).ok());
  env.directories.insert("dir");
  EXPECT_FALSE(open_article(&env, "dir", &stream).ok());
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(env.open_count(), 0u);
}

}  // namespace
}  // namespace quirel

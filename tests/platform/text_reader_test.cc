// Reading files as text streams: CR LF to one line end, a lone CR kept,
// Ctrl-Z ends the stream, and exactly when a stream counts as at its end.
#include "platform/text_reader.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/memory_env.h"
#include "platform/text_writer.h"
#include "text/visible_bytes.h"
#include "text/string_helpers.h"

namespace quirel {
namespace {

// Feeds small files to a TextReader and checks the characters, the line pieces and the end and
// failure states it reports. Tables of inputs are run through a Stream, which puts the bytes in a
// MemoryEnv and opens a reader on them; ChunkedEnv shortens the reads to move the block boundaries
// about. The later tests build their inputs around this block size and around the reader's own
// line start limit. For example, block - 1 letters fill offsets 0 to 65534, so a CR LF after them
// has its CR as the last byte of the first block and its LF as the first of the second.
constexpr std::size_t block = 64 * 1024;

// A MemoryEnv that hands out at most `chunk` bytes per read, so that every
// byte position can be a block boundary.
class ChunkedEnv : public testing::MemoryEnv {
 public:
  explicit ChunkedEnv(std::size_t chunk) : chunk_(chunk) {}
  // A read shorter than was asked for is not the end of the file. With a chunk of 1, the CR and
  // the LF of one line end arrive in two separate reads.
  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override {
    return MemoryEnv::read(file, buffer, std::min(size, chunk_), got);
  }

 private:
  std::size_t chunk_;
};

// One file of `env` opened as a text stream.
struct Stream {
  // Given no `memory`, the stream makes and owns its env; otherwise the caller's env must outlive
  // it. An unreadable file still opens, and it is the first read that fails.
  explicit Stream(const std::string& bytes, testing::MemoryEnv* memory = nullptr, bool unreadable = false)
      : own(memory ? nullptr : std::make_unique<testing::MemoryEnv>()), env(memory ? memory : own.get()) {
    env->files["F"] = bytes;
    if (unreadable) env->unreadable.insert("F");
    FileId file = no_file;
    EXPECT_TRUE(env->open_read("F", &file).ok());
    reader = std::make_unique<TextReader>(env, file);
  }
  // Every character the stream delivers.
  std::string all() {
    // get() gives a negative value both at the end and on failure, so callers check at_end() or
    // failed() to tell which it was. Bytes above 127, such as 0xC9, must come as positive numbers
    // or the loop would stop at them.
    std::string text;
    for (int c = reader->get(); c >= 0; c = reader->get()) text.push_back(static_cast<char>(c));
    return text;
  }
  // The order of these members matters: `env` is initialized from `own`, and `reader`, declared
  // last, is destroyed first, while the env it reads from still stands.
  std::unique_ptr<testing::MemoryEnv> own;
  testing::MemoryEnv* env;
  std::unique_ptr<TextReader> reader;
};

struct DecodeCase {
  const char* name;
  std::string raw;
  std::string text;
};

// Literals are split after \x1A where a hex digit follows, since "\x1Acd" would be read as one
// longer escape. The control byte case gives its length, 5, because it begins with a NUL that
// would otherwise end the string.
const DecodeCase decode_cases[] = {
    {"CR LF becomes one line end", "a\r\nb\r\n", "a\nb\n"},
    {"LF alone stays", "a\nb", "a\nb"},
    {"lone CR inside a line stays", "a\rb\r\n", "a\rb\n"},
    {"CR CR LF: a CR, then a line end", "a\r\r\n", "a\r\n"},
    {"LF CR stays as it is", "\n\r", "\n\r"},
    {"CR at the very end stays", "abc\r", "abc\r"},
    {"a file of one CR", "\r", "\r"},
    {"Ctrl-Z ends the stream", "ab\x1A" "cd\r\n", "ab"},
    {"Ctrl-Z first: nothing", "\x1A" "abc", ""},
    {"CR before Ctrl-Z stays", "ab\r\x1A\n", "ab\r"},
    {"other control bytes pass", std::string("\0\x1B\x0C\x10\xC9", 5), std::string("\0\x1B\x0C\x10\xC9", 5)},
    {"empty file", "", ""},
    {"CR LF across the 64 KiB block boundary", std::string(block - 1, 'a') + "\r\nb",
     std::string(block - 1, 'a') + "\nb"},
    {"lone CR at the block boundary", std::string(block - 1, 'a') + "\rb", std::string(block - 1, 'a') + "\rb"},
    {"CR at the block boundary and the file's end", std::string(block - 1, 'a') + "\r",
     std::string(block - 1, 'a') + "\r"},
    {"CR at the block boundary, Ctrl-Z next", std::string(block - 1, 'a') + "\r\x1A" "b",
     std::string(block - 1, 'a') + "\r"},
    {"Ctrl-Z first in the second block", std::string(block, 'a') + "\x1A" "b", std::string(block, 'a')},
    {"CR LF after two blocks", std::string(3 * block + 5, 'c') + "\r\n\r\n", std::string(3 * block + 5, 'c') + "\n\n"},
};

TEST(TextReader, DecodesTheStream) {
  for (const DecodeCase& c : decode_cases) {
    Stream s(c.raw);
    EXPECT_TRUE(testing::same_bytes(s.all(), c.text)) << "case: " << c.name << ", input: " << testing::visible(c.raw);
    // The drained stream must be at its end and not failed, which rules out a read error that
    // happened to stop at the right place.
    EXPECT_TRUE(s.reader->at_end()) << "case: " << c.name;
    EXPECT_FALSE(s.reader->failed()) << "case: " << c.name;
  }
}

TEST(TextReader, DecodesAlikeWhateverTheReadSizes) {
  // With reads of a few bytes every CR sooner or later ends a block.
  for (const DecodeCase& c : decode_cases) {
    // Leaves out the inputs built around the 64 KiB block, which the test above already runs.
    if (c.raw.size() > 100) continue;
    for (std::size_t chunk : {1, 2, 3, 5}) {
      ChunkedEnv env(chunk);
      Stream s(c.raw, &env);
      EXPECT_TRUE(testing::same_bytes(s.all(), c.text)) << "case: " << c.name << ", reads of " << chunk;
    }
  }
  // Pieces of 0 to 8 letters against reads of 7 bytes let the line ends fall at shifting places in
  // a block. Every third piece ends in a lone CR: i = 3 gives "xxx\r", i = 4 gives "xxxx\r\n". The
  // piece after a lone CR starts with a letter, so that CR cannot pair with an LF by accident.
  ChunkedEnv env(7);
  std::string raw, text;
  for (int i = 0; i < 200; ++i) {
    raw += std::string(static_cast<std::size_t>(i % 9), 'x') + (i % 3 ? "\r\n" : "\r");
    text += std::string(static_cast<std::size_t>(i % 9), 'x') + (i % 3 ? "\n" : "\r");
  }
  Stream s(raw, &env);
  EXPECT_TRUE(testing::same_bytes(s.all(), text));
}

// The "at its end" state after each kind of read.
struct EndCase {
  const char* name;
  std::string raw;
  std::string (*read)(TextReader*);  // one read; what it returned
  std::string got;
  // Whether this one read already ran into the end, as opposed to merely taking the last
  // character.
  bool at_end;
};

// The line starts out as "(unchanged)" so that the result also shows whether a read that returned
// nothing left the caller's string alone.
std::string by_read_line(TextReader* r) {
  std::string line = "(unchanged)";
  return r->read_line(&line) ? line : "(nothing) " + line;
}
// A size of 3 allows two characters, as with fgets: "ab" fills it, and "a\r\n" gives "a\n" with
// the line end kept, which read_line drops.
std::string by_bounded_read_3(TextReader* r) {
  std::string text = "(unchanged)";
  return bounded_read(&text, 3, r) ? text : "(nothing) " + text;
}
std::string by_start_line(TextReader* r) {
  std::string_view start;
  if (!r->start_line(&start)) return "(nothing)";
  // Copied before skip_line() moves the reader on, so the result does not rest on the view staying
  // valid. The skip is needed because start_line() consumes nothing, and the end state is judged
  // once the line is taken.
  std::string text(start);
  r->skip_line();
  return text;
}

// The end counts only when a read had to look for more. Under the limit of 3, "ab" is full after
// two characters and stops short of the end, while "a" asks for a second one and meets it. For
// "ab\r" the reader must look past the CR for an LF, and so finds the end.
const EndCase end_cases[] = {
    {"line with line end, read_line", "ab\r\n", by_read_line, "ab", false},
    {"line with line end, bounded_read", "a\r\n", by_bounded_read_3, "a\n", false},
    {"line with line end, start_line", "ab\r\n", by_start_line, "ab", false},
    {"read stops at its size limit", "ab", by_bounded_read_3, "ab", false},
    {"last line without line end, read_line", "ab", by_read_line, "ab", true},
    {"last line without line end, bounded_read", "a", by_bounded_read_3, "a", true},
    {"last line without line end, start_line", "ab", by_start_line, "ab", true},
    {"line before Ctrl-Z", "ab\x1A\r\n", by_read_line, "ab", true},
    {"empty file, read_line", "", by_read_line, "(nothing) (unchanged)", true},
    {"empty file, bounded_read", "", by_bounded_read_3, "(nothing) (unchanged)", true},
    {"empty file, start_line", "", by_start_line, "(nothing)", true},
    {"empty line", "\r\n", by_read_line, "", false},
    {"a lone CR at the end is a character", "ab\r", by_read_line, "ab\r", true},
};

TEST(TextReader, AtItsEndOnlyOnceAReadRanIntoTheEnd) {
  for (const EndCase& c : end_cases) {
    Stream s(c.raw);
    // Holds for the empty file as well: until something is read, the stream does not know it is at
    // its end.
    EXPECT_FALSE(s.reader->at_end()) << "case: " << c.name;
    EXPECT_EQ(c.read(s.reader.get()), c.got) << "case: " << c.name;
    EXPECT_EQ(s.reader->at_end(), c.at_end) << "case: " << c.name;
    // In these cases the first read took everything there was without noticing the end. The next
    // one must find nothing, leave the line untouched and only then set the end state.
    if (!c.at_end) {
      std::string line = "(unchanged)";
      EXPECT_FALSE(s.reader->read_line(&line)) << "case: " << c.name;
      EXPECT_EQ(line, "(unchanged)") << "case: " << c.name;
      EXPECT_TRUE(s.reader->at_end()) << "case: " << c.name;
    }
  }
}

TEST(TextReader, AFailedReadReturnsNothingAndIsNotTheEnd) {
  for (const EndCase& c : end_cases) {
    // The added text gives even the empty cases something to deliver, so "(nothing)" can only come
    // from the failed read.
    Stream s(c.raw + "more\r\n", nullptr, true);
    std::string got = c.read(s.reader.get());
    EXPECT_TRUE(got.starts_with("(nothing)")) << "case: " << c.name << " gave " << got;
    // by_start_line has no caller's string to leave unchanged and returns a bare "(nothing)".
    if (c.read != by_start_line) {
      EXPECT_EQ(got, "(nothing) (unchanged)") << "case: " << c.name;
    }
    EXPECT_FALSE(s.reader->at_end()) << "case: " << c.name;
    EXPECT_TRUE(s.reader->failed()) << "case: " << c.name;
    EXPECT_FALSE(s.reader->error().reason.empty()) << "case: " << c.name;
    // After a failure get() gives -1 just as at the end, and asking again must not turn the
    // failure into an end.
    EXPECT_EQ(s.reader->get(), -1) << "case: " << c.name;
    EXPECT_FALSE(s.reader->at_end()) << "case: " << c.name;
  }
}

// copy_line ends every line it copies in CR LF, whatever ended it in the
// file, with a block boundary at every byte.
TEST(TextReader, CopyLineEndsEveryLineInCrLf) {
  const std::string raw = "ab\r\ncd\nef\rgh\r\n\r\n\r\r\nlast\r";
  // An LF alone gains a CR and the CR inside "ef\rgh" stays. In "\r\r\n" the first CR is a
  // character and the other two bytes are the line end. The CR closing "last\r" is a character
  // too, so a full CR LF is added after it.
  const std::string want = "ab\r\ncd\r\nef\rgh\r\n\r\n\r\r\nlast\r\r\n";
  // Runs from single bytes up to the whole input in one read.
  for (std::size_t chunk = 1; chunk <= raw.size(); ++chunk) {
    ChunkedEnv env(chunk);
    Stream s(raw, &env);
    FileId out_file = no_file;
    ASSERT_TRUE(env.create("OUT", &out_file).ok());
    TextWriter out(&env, out_file);
    std::string_view start;
    while (s.reader->start_line(&start)) s.reader->copy_line(&out);
    // Output may wait in the writer until it is flushed, so the file is compared only afterwards.
    ASSERT_TRUE(out.flush().ok());
    EXPECT_TRUE(testing::same_bytes(env.files["OUT"], want)) << "chunk: " << chunk;
    // start_line() also returns false on a failed read; this shows that the loop stopped at the
    // end.
    EXPECT_TRUE(s.reader->at_end()) << "chunk: " << chunk;
  }
}

// A line of each length read back by every way of reading lines.
TEST(TextReader, LinesOfAnyLengthComeBackWhole) {
  const std::size_t limit = TextReader::line_start_limit;
  // Lengths just below, at and above both the line start limit and the block size, where an
  // off-by-one would show.
  const std::size_t lengths[] = {0, 1, 79, limit - 1, limit, limit + 1, 2 * limit, block - 1, block, block + 1,
                                 3 * block + 17};
  for (std::size_t length : lengths) {
    std::string line;
    // Cycling letters make a lost or doubled stretch visible in the bytes: dropping one block of
    // 65536 would shift the letters by 16, where a run of one letter would differ only in length.
    for (std::size_t i = 0; i < length; ++i) line.push_back(static_cast<char>('a' + i % 26));
    const std::string raw = line + "\r\nnext\r\n";
    const std::string name = "a line of " + std::to_string(length);

    {
      Stream s(raw);
      std::string got;
      ASSERT_TRUE(s.reader->read_line(&got)) << name;
      EXPECT_TRUE(testing::same_bytes(got, line)) << name;
      ASSERT_TRUE(s.reader->read_line(&got)) << name;
      EXPECT_EQ(got, "next") << name;
    }
    {
      Stream s(raw);
      std::string_view start;
      ASSERT_TRUE(s.reader->start_line(&start)) << name;
      // A line shorter than the limit is shown whole. From the limit on, the view may be cut but
      // must hold at least `limit` characters, so a line of exactly that length is still complete.
      if (length < limit) {
        EXPECT_TRUE(testing::same_bytes(start, line)) << name;
      } else {
        EXPECT_GE(start.size(), limit) << name;
        EXPECT_LE(start.size(), length) << name;
        EXPECT_TRUE(testing::same_bytes(start, std::string_view(line).substr(0, start.size()))) << name;
      }
      EXPECT_EQ(start.find('\n'), std::string_view::npos) << name;
      // start_line consumes nothing: a second call shows the same start.
      std::string first(start);
      ASSERT_TRUE(s.reader->start_line(&start)) << name;
      EXPECT_TRUE(start == first) << name;

      FileId out_file = no_file;
      ASSERT_TRUE(s.env->create("OUT", &out_file).ok());
      TextWriter out(s.env, out_file);
      // Copies the whole line and not just the start shown, though start_line() has been called
      // twice by now.
      s.reader->copy_line(&out);
      ASSERT_TRUE(out.flush().ok());
      EXPECT_TRUE(testing::same_bytes(s.env->files["OUT"], line + "\r\n")) << name;
      EXPECT_FALSE(s.reader->at_end()) << name;
      ASSERT_TRUE(s.reader->start_line(&start)) << name;
      EXPECT_EQ(start, "next") << name;
    }
    {
      Stream s(raw);
      std::string_view start;
      ASSERT_TRUE(s.reader->start_line(&start)) << name;
      // Must drop all of the line, also the part beyond the start shown, or the rest would come
      // back as the next line.
      s.reader->skip_line();
      std::string got;
      ASSERT_TRUE(s.reader->read_line(&got)) << name;
      EXPECT_EQ(got, "next") << name;
    }
  }
}

TEST(TextReader, ALineStartAcrossTheBlockBoundaryIsShownWhole) {
  const std::string line = "      \xC9\xCD\xCD\xBB  Date: 6-1-91  Time: 3:45 PM";
  // `before` is the offset at which the tested line starts: the filler is two bytes shorter to
  // leave room for its CR LF. The line has 39 bytes, so at block - 40 its CR is the last byte of
  // the first block and its LF the first of the second. At block + 1 it is the filler's own CR LF
  // that is split.
  for (std::size_t before : {block - 200, block - 40, block - 10, block - 2, block - 1, block, block + 1}) {
    const std::string filler(before - 2, 'f');
    Stream s(filler + "\r\n" + line + "\r\nnext\r\n");
    std::string_view start;
    ASSERT_TRUE(s.reader->start_line(&start)) << "line at " << before;
    // Consumes the filler, so that the next start_line() has to show a line lying across the
    // boundary.
    s.reader->skip_line();
    ASSERT_TRUE(s.reader->start_line(&start)) << "line at " << before;
    // Compared in visible form so that a mismatch prints readably despite the bytes above 127.
    EXPECT_EQ(testing::visible(start), testing::visible(line)) << "line at " << before;
    s.reader->skip_line();
    ASSERT_TRUE(s.reader->start_line(&start)) << "line at " << before;
    EXPECT_EQ(start, "next") << "line at " << before;
  }
}

TEST(TextReader, LongLineWithoutLineEndPutsTheStreamAtItsEnd) {
  const std::string line(2 * block + 3, 'z');
  Stream s(line);
  std::string_view start;
  ASSERT_TRUE(s.reader->start_line(&start));
  EXPECT_TRUE(testing::same_bytes(start, std::string_view(line).substr(0, start.size())));
  s.reader->skip_line();
  // With no line end to stop at, skipping runs into the end of the file, so the state is set at
  // once and no empty last line follows.
  EXPECT_TRUE(s.reader->at_end());
  EXPECT_FALSE(s.reader->start_line(&start));
}

}  // namespace
}  // namespace quirel

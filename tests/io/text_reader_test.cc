// Reading files as text streams: CR LF to one line end, a lone CR kept,
// Ctrl-Z ends the stream, and exactly when a stream counts as at its end.
#include "io/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "io/text_writer.h"
#include "platform/file_stream.h"
#include "platform/memory_env.h"
#include "text/string_helpers.h"
#include "text/visible_bytes.h"

namespace quirel {
namespace {

// The edge that the long cases are built around: block - 1 letters and then CR LF put the CR at
// offset 65535, the last byte of the first 64 KiB, and the LF at 65536, the first of the next. It
// is written out here, not taken from TextReader, so a new block size there would leave these
// cases off the boundary.
constexpr std::size_t block = 64 * 1024;

// A MemoryEnv that hands out at most `chunk` bytes per read, so that every
// byte position can be a block boundary.
class ChunkedEnv : public testing::MemoryEnv {
 public:
  explicit ChunkedEnv(std::size_t chunk) : chunk_(chunk) {}
  // Only the size asked for is cut down; the bytes and `got` still come from MemoryEnv. A chunk of
  // 0 would ask for no bytes at each read, so every test passes 1 or more.
  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override {
    return MemoryEnv::read(file, buffer, std::min(size, chunk_), got);
  }

 private:
  std::size_t chunk_;
};

// One file of `env` opened as a text stream.
struct Stream {
  explicit Stream(const std::string& bytes, testing::MemoryEnv* memory = nullptr, bool unreadable = false)
      : own(memory ? nullptr : std::make_unique<testing::MemoryEnv>()), env(memory ? memory : own.get()) {
    env->files["F"] = bytes;
    // The file is marked before it is opened and the open must still succeed: what fails is the
    // first read, which is the state AFailedReadReturnsNothingAndIsNotTheEnd needs.
    if (unreadable) env->unreadable.insert("F");
    File file;
    EXPECT_TRUE(File::open_read(env, "F", &file).ok());
    reader = std::make_unique<TextReader>(std::make_unique<FileSource>(std::move(file)));
  }
  // Every character the stream delivers.
  std::string all() {
    std::string text;
    // get() returns an int so that a negative value can stand apart from all 256 bytes, \0 and
    // \xC9 among them. The loop stops alike at the end and at a failure, so a caller who must tell
    // them apart asks at_end() or failed() afterwards.
    for (int c = reader->get(); c >= 0; c = reader->get()) text.push_back(static_cast<char>(c));
    return text;
  }
  // Set only when the caller passed no env. The order of these members matters: `env` is
  // initialised from own.get(), and members are destroyed last to first, so the reader and its
  // open file go before the env they read from.
  std::unique_ptr<testing::MemoryEnv> own;
  testing::MemoryEnv* env;
  std::unique_ptr<TextReader> reader;
};

struct DecodeCase {
  const char* name;
  std::string raw;
  std::string text;
};

// Literals such as "\x1A" "cd" are split because a hex escape takes in every hex digit after it,
// and c and d are hex digits. The case with \0 in front gives its length, 5, since a plain C
// string would end at that byte.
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
    EXPECT_TRUE(s.reader->at_end()) << "case: " << c.name;
    EXPECT_FALSE(s.reader->failed()) << "case: " << c.name;
  }
}

TEST(TextReader, DecodesAlikeWhateverTheReadSizes) {
  // With reads of a few bytes every CR sooner or later ends a block.
  for (const DecodeCase& c : decode_cases) {
    // The longer cases exist for the 64 KiB edge; here an edge falls every few bytes, so the short
    // ones already meet it at each position.
    if (c.raw.size() > 100) continue;
    for (std::size_t chunk : {1, 2, 3, 5}) {
      ChunkedEnv env(chunk);
      Stream s(c.raw, &env);
      EXPECT_TRUE(testing::same_bytes(s.all(), c.text)) << "case: " << c.name << ", reads of " << chunk;
    }
  }
  ChunkedEnv env(7);
  std::string raw, text;
  for (int i = 0; i < 200; ++i) {
    // Each third line ends in a lone CR, and the line after it has 1, 4 or 7 letters, never none,
    // so that CR is always followed by an x and must be kept. The expected text can therefore be
    // built line by line beside the raw bytes.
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
  // Whether the stream is at its end straight after that one read. False does not mean that bytes
  // are left, only that the read had no need to look past the last one.
  bool at_end;
};

std::string by_read_line(TextReader* r) {
  // The string starts with a known text so that a read that returns false but has cleared or
  // filled it shows up in the result.
  std::string line = "(unchanged)";
  return r->read_line(&line) ? line : "(nothing) " + line;
}
// The size counts one more than the characters delivered, as with fgets: a size of 3 is used up by
// "ab", so that read stops without meeting the end, while "a" has room left, looks for more and
// runs into it.
std::string by_bounded_read_3(TextReader* r) {
  std::string text = "(unchanged)";
  return bounded_read(&text, 3, r) ? text : "(nothing) " + text;
}
std::string by_start_line(TextReader* r) {
  std::string_view start;
  if (!r->start_line(&start)) return "(nothing)";
  // The view does not own its bytes, so they are copied before skip_line() moves the reader on.
  // The skip is needed because start_line() alone consumes nothing.
  std::string text(start);
  r->skip_line();
  return text;
}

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
    EXPECT_FALSE(s.reader->at_end()) << "case: " << c.name;
    EXPECT_EQ(c.read(s.reader.get()), c.got) << "case: " << c.name;
    EXPECT_EQ(s.reader->at_end(), c.at_end) << "case: " << c.name;
    // In these cases the one read took every byte of the file. The next read finds nothing, must
    // leave the string alone, and is the one that puts the stream at its end.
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
    // The added line gives the empty-file cases bytes as well, so that "(nothing)" there comes
    // from the failure and not from an empty file.
    Stream s(c.raw + "more\r\n", nullptr, true);
    std::string got = c.read(s.reader.get());
    EXPECT_TRUE(got.starts_with("(nothing)")) << "case: " << c.name << " gave " << got;
    // by_start_line has no string that could be left unchanged and returns a bare "(nothing)".
    if (c.read != by_start_line) {
      EXPECT_EQ(got, "(nothing) (unchanged)") << "case: " << c.name;
    }
    EXPECT_FALSE(s.reader->at_end()) << "case: " << c.name;
    EXPECT_TRUE(s.reader->failed()) << "case: " << c.name;
    EXPECT_FALSE(s.reader->error().reason.empty()) << "case: " << c.name;
    // get() gives -1 after a failure just as it does at the end, and asking again must not turn
    // the failure into an end; only failed() tells the two apart.
    EXPECT_EQ(s.reader->get(), -1) << "case: " << c.name;
    EXPECT_FALSE(s.reader->at_end()) << "case: " << c.name;
  }
}

// copy_line ends every line it copies in CR LF, whatever ended it in the
// file, with a block boundary at every byte.
TEST(TextReader, CopyLineEndsEveryLineInCrLf) {
  const std::string raw = "ab\r\ncd\nef\rgh\r\n\r\n\r\r\nlast\r";
  // "cd" gains the CR it lacked, the CR inside "ef\rgh" stays, and the final "last\r" keeps its CR
  // as a character and gets a CR LF behind it, hence two CRs in a row.
  const std::string want = "ab\r\ncd\r\nef\rgh\r\n\r\n\r\r\nlast\r\r\n";
  for (std::size_t chunk = 1; chunk <= raw.size(); ++chunk) {
    ChunkedEnv env(chunk);
    Stream s(raw, &env);
    File out_file;
    ASSERT_TRUE(File::create(&env, "OUT", &out_file).ok());
    TextWriter out(std::make_unique<FileSink>(std::move(out_file)));
    std::string_view start;
    while (s.reader->start_line(&start)) s.reader->copy_line(&out);
    ASSERT_TRUE(out.flush().ok());
    EXPECT_TRUE(testing::same_bytes(env.files["OUT"], want)) << "chunk: " << chunk;
    EXPECT_TRUE(s.reader->at_end()) << "chunk: " << chunk;
  }
}

// A line of each length read back by every way of reading lines.
TEST(TextReader, LinesOfAnyLengthComeBackWhole) {
  const std::size_t limit = TextReader::line_start_limit;
  const std::size_t lengths[] = {0, 1, 79, limit - 1, limit, limit + 1, 2 * limit, block - 1, block, block + 1,
                                 3 * block + 17};
  for (std::size_t length : lengths) {
    std::string line;
    // The running alphabet makes a lost, doubled or shifted byte visible, which a line of one
    // repeated letter would hide.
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
      // Below the limit the view must hold the whole line. From the limit on it may be cut, but
      // never shorter than the limit; at exactly the limit both bounds meet and the line is whole
      // again.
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

      File out_file;
      ASSERT_TRUE(File::create(s.env, "OUT", &out_file).ok());
      TextWriter out(std::make_unique<FileSink>(std::move(out_file)));
      // Two calls of start_line() came before this, yet the copy must begin at the line's first
      // byte and go on past the part that was shown.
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
      s.reader->skip_line();
      std::string got;
      ASSERT_TRUE(s.reader->read_line(&got)) << name;
      EXPECT_EQ(got, "next") << name;
    }
  }
}

TEST(TextReader, ALineStartAcrossTheBlockBoundaryIsShownWhole) {
  const std::string line = "      \xC9\xCD\xCD\xBB  Date: 6-1-91  Time: 3:45 PM";
  for (std::size_t before : {block - 200, block - 40, block - 10, block - 2, block - 1, block, block + 1}) {
    // `before` is the offset of the line's first byte, the filler's CR LF included. The line has
    // 39 bytes, so at block - 40 its CR is the last byte of the first block and its LF the first
    // of the second.
    const std::string filler(before - 2, 'f');
    Stream s(filler + "\r\n" + line + "\r\nnext\r\n");
    std::string_view start;
    ASSERT_TRUE(s.reader->start_line(&start)) << "line at " << before;
    s.reader->skip_line();
    ASSERT_TRUE(s.reader->start_line(&start)) << "line at " << before;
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
  // The start shown may be only part of the line; the skip has to read through the remaining
  // blocks, and finding no LF there is what brings the stream to its end.
  s.reader->skip_line();
  EXPECT_TRUE(s.reader->at_end());
  EXPECT_FALSE(s.reader->start_line(&start));
}


// The lines that read_ahead_lines() must show, worked out one line at a time
// from the bytes in view, with the ╔ on them.
std::string_view lines_one_by_one(std::string_view view, std::size_t most, std::vector<MarkedByte>* marks,
                                  std::size_t* count) {
  std::size_t p = 0, lines = 0;
  while (lines < most) {
    std::size_t lf = view.find('\n', p);
    // A LF at `p` itself has no CR in its own line, and testing for it first keeps lf - 1 from
    // running below zero. The stop comes before the marks are gathered, so a line that is not
    // counted adds none: "ab\r\ncd\n" gives one line and 4 bytes.
    if (lf == std::string_view::npos || lf == p || view[lf - 1] != '\r') break;
    for (std::size_t at = p; at < lf; ++at)
      if (view[at] == '\xC9') marks->push_back(MarkedByte{at, lines, p});
    p = lf + 1;
    ++lines;
  }
  *count = lines;
  return view.substr(0, p);
}

// Random lines: mostly short and in CR LF, some long, some ending in a LF
// alone, some with the mark at its column or elsewhere.
std::string random_lines(std::mt19937* random, std::size_t size) {
  std::string text;
  while (text.size() < size) {
    std::uint32_t kind = (*random)() % 20;
    std::string line;
    if (kind == 0) line = "      \xC9 a box top";
    else if (kind == 1) line = "     x\xC9 not one";
    else if (kind == 2) line = "ab\xC9    \xC9";
    else if (kind == 4) line = "x";
    else line = std::string((*random)() % (kind == 3 ? 700 : 40), 'a');
    // A CR put on the last character before a LF alone makes a proper CR LF by chance. That does
    // no harm, as the expected lines are worked out from the finished bytes.
    for (char& c : line)
      if ((*random)() % 50 == 0) c = "\r \xC9"[(*random)() % 3];
    text += line + ((*random)() % 25 == 0 ? "\n" : "\r\n");
  }
  return text;
}

// The piece is the one a line-by-line reading gives, however many lines are
// wanted, wherever the lines to stop at and the LFs alone stand, and where
// the bytes in view end inside a line.
TEST(TextReader, ReadAheadShowsTheLinesALineByLineReadingGives) {
  // The seed is fixed and the standard fixes what mt19937 yields, so a failing round comes back
  // the same on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    const std::string raw = random_lines(&random, round % 10 == 0 ? TextReader::read_block + 5000 : 3000 + round * 500);
    Stream s(raw);
    std::string_view start;
    // The first read takes the first block; the lines are followed while
    // they end in it, so that no other read changes what is in view.
    const std::size_t view_end = std::min(raw.size(), TextReader::first_read);
    // Where the reader stands in `raw`. It must move in step with each skip below, or the expected
    // view would be cut from the wrong place.
    std::size_t offset = 0;
    while (s.reader->start_line(&start)) {
      std::size_t line_end = raw.find('\n', offset);
      if (line_end == std::string::npos || line_end >= view_end) break;
      const std::string_view view = std::string_view(raw).substr(offset, view_end - offset);
      const std::string where = "round " + std::to_string(round) + ", offset " + std::to_string(offset);
      for (std::size_t most : {SIZE_MAX, std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
        std::size_t count = 0, want_count = 0;
        // Two entries are there beforehand and must be gone afterwards: read_ahead_lines()
        // replaces the list, where scan_lines() adds to it.
        std::vector<MarkedByte> marks(2), want_marks;
        // Reading ahead consumes nothing, so every value of `most` is tried from the same offset;
        // only skip_read() and skip_line() further down move on.
        std::string_view got = s.reader->read_ahead_lines(most, '\xC9', &marks, &count);
        std::string_view want = lines_one_by_one(view, most, &want_marks, &want_count);
        ASSERT_EQ(count, want_count) << where << ", most " << most;
        ASSERT_TRUE(got == want) << where << ", most " << most;
        ASSERT_EQ(marks.size(), want_marks.size()) << where << ", most " << most;
        for (std::size_t i = 0; i < marks.size(); ++i) {
          EXPECT_EQ(marks[i].at, want_marks[i].at) << where << ", most " << most << ", mark " << i;
          EXPECT_EQ(marks[i].line, want_marks[i].line) << where << ", most " << most << ", mark " << i;
          EXPECT_EQ(marks[i].line_start, want_marks[i].line_start) << where << ", most " << most << ", mark " << i;
        }
        EXPECT_TRUE(s.reader->read_ahead_lines(most, '\xC9', nullptr, &count) == want) << where << ", most " << most;
      }
      std::size_t count = 0;
      std::string_view piece = s.reader->read_ahead_lines(SIZE_MAX, '\xC9', nullptr, &count);
      s.reader->skip_read(piece.size());
      offset += piece.size();
      // No line shown means that the next one ends in a LF without CR. The piece is empty then,
      // and without this skip the loop would stay at the same offset for good.
      if (count == 0) {
        s.reader->skip_line();
        offset = raw.find('\n', offset) + 1;
      }
    }
  }
}

// A line longer than a block, copied behind other bytes: the bytes come out
// as they were, and every write but the last is still whole blocks.
TEST(TextReader, ALongLineIsCopiedWholeBehindOtherBytes) {
  std::string line(5 * block + 17, 'l');
  for (std::size_t at : {block / 2, block - 1, block, 2 * block - 101, 3 * block + 1}) line[at] = '\r';
  const std::string raw = "short\r\n" + line + "\r\nnext\r\n";
  for (std::size_t chunk : {block, std::size_t{1000}, block - 1}) {
    ChunkedEnv env(chunk);
    Stream s(raw, &env);
    struct Log : ByteSink {
      explicit Log(std::string* bytes) : bytes(bytes) {}
      Status write(std::string_view b) override {
        sizes.push_back(b.size());
        bytes->append(b);
        return Status();
      }
      // Two pieces handed over together count as one write, since it is their sum that must come
      // to whole blocks.
      Status write_two(std::string_view first, std::string_view second) override {
        sizes.push_back(first.size() + second.size());
        bytes->append(first).append(second);
        return Status();
      }
      std::string* bytes;
      std::vector<std::size_t> sizes;
    };
    std::string bytes;
    Log sink(&bytes);
    TextWriter out(&sink);
    // These 26 characters and a line end become 28 bytes, so the copied lines no longer stand at
    // the same offsets in the output as in the file.
    out.write("a front page of some bytes\n");
    std::string_view start;
    while (s.reader->start_line(&start)) s.reader->copy_line(&out);
    ASSERT_TRUE(out.flush().ok());
    EXPECT_TRUE(testing::same_bytes(bytes, "a front page of some bytes\r\n" + raw)) << "reads of " << chunk;
    // The output is five blocks and 60 bytes, so the last write, made by flush(), cannot be whole
    // and is left out. Writing i + 1 < size() also holds for an empty list, where size() - 1 would
    // wrap round.
    for (std::size_t i = 0; i + 1 < sink.sizes.size(); ++i) EXPECT_EQ(sink.sizes[i] % block, 0u) << "write " << i;
  }
}

}  // namespace
}  // namespace quirel

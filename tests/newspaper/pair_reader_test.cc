// The one reader of an old newspaper pair over bytes in memory: what each
// line is in either newspaper, whether a pair carries the same text, runs
// copied as they stand, short reads and a failing read; and the one
// grammar of ANSI sequences beneath it.
#include "newspaper/pair_reader.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/byte_stream.h"
#include "io/text_reader.h"
#include "io/text_writer.h"
#include "newspaper/ansi_sequence.h"

namespace quirel {
namespace {

// Hands out at most `most` bytes a read, and fails once `good_reads` are
// used up (never, when negative).
class ShortSource : public ByteSource {
 public:
  ShortSource(std::string bytes, std::size_t most, int good_reads = -1)
      : bytes_(std::move(bytes)), most_(most), good_reads_(good_reads) {}
  // The failure is tested before anything is handed out, so a failing read leaves the position and
  // *got as they were. At the end of the bytes a read succeeds with *got at 0. A negative
  // good_reads_ is not counted down and so cannot reach the failing 0.
  Status read(char* buffer, std::size_t size, std::size_t* got) override {
    if (good_reads_ == 0) return Status::failed("input/output error");
    if (good_reads_ > 0) --good_reads_;
    *got = std::min({size, most_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, *got, buffer);
    at_ += *got;
    return Status();
  }

 private:
  std::string bytes_;
  // at_ grows by what was handed out and so stays within the size of bytes_; the subtraction in
  // read() relies on that, being unsigned.
  std::size_t most_, at_ = 0;
  int good_reads_;
};

// These strings are built in the order they stand in, and the two newspapers below are put
// together from them, so the pieces must stay above their users.
const std::string box = "\x1B[44m\x1B[33m";
const std::string date_colour = "\x1B[40m\x1B[36m";
const std::string body = "\x1B[42m\x1B[35m";
// The six rules between the corners are the four letters of the headline and a space on either
// side.
const std::string top = "      \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB";  // for a headline of four
// Seven bytes up to the left junction, " News " with six, then the right junction and 64 rules: 78
// in all, the width layout_test.cc asks for.
const std::string middle = "\xCD\xCD\xCD\xCD\xCD\xCD\xB9 News \xCC" + std::string(64, '\xCD');
const std::string bottom = "      \xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC";

std::string stamps(const std::string& date, const std::string& time) {
  return "  Date: " + date + "  Time: " + time;
}

// Each line gets its CR LF; `last` is added without one, which is how the end mark stands at the
// end of a newspaper.
std::string lines(const std::vector<std::string>& each, const std::string& last = "") {
  std::string out;
  for (const std::string& line : each) out += line + "\r\n";
  return out + last;
}

// A pair as QUIREL writes it: the clear-screen line, the title block, one
// article whose body holds sequences of its own, and the end mark.
const std::string plain_bytes =
    lines({"\x0C", "-\xAF QUIREL Version 1.04", "", "", top + stamps("06-01-91", "3:45 PM"), middle, bottom,
           "A \x1B[1mbold\x1B[0m line.", "", ""},
          "\x10");
// Differs from the plain newspaper in its sequences, in its clear-screen line and in the time,
// 3:46 against 3:45. The line that holds the body colour alone stands opposite an empty line and
// has to count as empty too.
const std::string colour_bytes =
    lines({"\x1B[2J", "-\xAF QUIREL Version 1.04", "", "", box + top + date_colour + stamps("06-01-91", "3:46 PM"),
           box + middle, box + bottom, body + "A \x1B[1mbold\x1B[0m line.", body, ""},
          "\x1B[40m\x1B[37m\x10");

// What was read of one line pair. date and headline join the two newspapers' values as
// "plain|colour", so a bare "|" means that neither line gave one.
struct Seen {
  long number;
  LineKind plain, colour;
  std::string date, headline;
  bool same;
};

// Reads a pair to its end with at most `most` bytes a read. Sources, readers and the pair reader
// point at one another in that order, so they are declared in it and live until the loop is done.
std::vector<Seen> read_all(const std::string& plain, const std::string& colour, std::size_t most) {
  ShortSource plain_source(plain, most), colour_source(colour, most);
  TextReader plain_reader(&plain_source), colour_reader(&colour_source);
  PairReader reader(&plain_reader, &colour_reader);
  std::vector<Seen> seen;
  while (reader.next()) {
    const LinePair& pair = reader.pair();
    Seen s{pair.number, pair.plain.kind, pair.colour.kind, pair.plain.date + "|" + pair.colour.date,
           pair.plain.headline + "|" + pair.colour.headline, false};
    s.same = reader.same_text();
    seen.push_back(s);
  }
  // next() returns false after a failed read as well as at the end; this tells the two apart.
  EXPECT_FALSE(reader.failed());
  return seen;
}

TEST(PairReader, NamesEveryLineOfAPairQuirelWroteAndFindsItInStep) {
  using K = LineKind;
  // The date is known at the box top and the headline on the line below it. The two empty lines
  // after the title count as title lines, while those after the body are empty lines.
  const std::vector<Seen> expected = {
      {1, K::clear_screen, K::clear_screen, "|", "|", true},
      {2, K::title, K::title, "|", "|", true},
      {3, K::title, K::title, "|", "|", true},
      {4, K::title, K::title, "|", "|", true},
      {5, K::box_top, K::box_top, "06-01-91|06-01-91", "|", true},  // stamps a minute apart
      {6, K::headline, K::headline, "|", "News|News", true},
      {7, K::box_bottom, K::box_bottom, "|", "|", true},
      {8, K::body, K::body, "|", "|", true},  // the article's own sequences in both
      {9, K::empty, K::empty, "|", "|", true},
      {10, K::empty, K::empty, "|", "|", true},
      {11, K::end_mark, K::end_mark, "|", "|", true},
  };
  // Reads of one byte part each sequence and each CR LF, reads of 7 cut at shifting places, and
  // block_size is the plain case. The answers must not depend on it.
  for (std::size_t most : {std::size_t{1}, std::size_t{7}, block_size}) {
    const std::vector<Seen> seen = read_all(plain_bytes, colour_bytes, most);
    // Has to stop the test when it fails, because the loop below indexes `seen` by the positions
    // of `expected`.
    ASSERT_EQ(seen.size(), expected.size()) << "reads of " << most;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Seen& e = expected[i];
      const Seen& s = seen[i];
      EXPECT_EQ(s.number, e.number);
      EXPECT_EQ(s.plain, e.plain) << "line " << e.number << ", reads of " << most;
      EXPECT_EQ(s.colour, e.colour) << "line " << e.number << ", reads of " << most;
      EXPECT_EQ(s.date, e.date) << "line " << e.number;
      EXPECT_EQ(s.headline, e.headline) << "line " << e.number;
      EXPECT_EQ(s.same, e.same) << "line " << e.number << ", reads of " << most;
    }
  }
}

// Below a title block that is the same, the line pair the cases give.
TEST(PairReader, SameTextLeavesOutSequencesInBothAndToleratesOnlyTheStamps) {
  // Far longer than the 5000 bytes a read may give here, so a line of it takes at least twenty
  // reads and its comparison has to go on across them.
  const std::string long_text(100000, 'x');
  // Each case is the fourth line of its newspaper. Dates and times may differ in a box top, but
  // the same words in a body line are text and must match. Whole sequences do not count, even if
  // one newspaper alone has them; an ESC that begins none counts as text.
  struct Case {
    const char* name;
    std::string plain, colour;
    bool same;
  } cases[] = {
      {"stamps apart", top + stamps("06-01-91", "3:45 PM"), box + top + date_colour + stamps("06-02-91", "3:47 PM"),
       true},
      {"box differs before its stamps", top + stamps("06-01-91", "3:45 PM"),
       box + "      \xC9\xCD\xCD\xCD\xCD\xCD\xBB" + date_colour + stamps("06-01-91", "3:45 PM"), false},
      {"a body line with the stamp's text", "  Date: 06-01-91", body + "  Date: 06-02-91", false},
      {"an article's sequences", "\x1B[1mBold\x1B[0m \x1B[5Cmoved", body + "\x1B[1mBold\x1B[0m \x1B[5Cmoved", true},
      {"sequences only in the plain", "\x1B[1mBold", body + "Bold", true},
      {"an ESC that begins no sequence", "\x1B" "x", body + "x", false},
      {"a body line edited", "A body line.", body + "A body line, edited.", false},
      {"one line cut short", "A body line.", body + "A body line", false},
      {"a long line the same", long_text, body + long_text, true},
      {"a long line differing at its end", long_text + "a", body + long_text + "b", false},
      {"a long line cut short", long_text, body + long_text + "more", false},
      {"a form feed below the title", "\x0C", body + "\x0C", true},
  };
  for (const Case& c : cases) {
    ShortSource plain_source(lines({"title", "", "", c.plain, "after"}), 5000);
    ShortSource colour_source(lines({"title", "", "", c.colour, "after"}), 5000);
    TextReader plain(&plain_source), colour(&colour_source);
    PairReader reader(&plain, &colour);
    // The three title lines go by first, so that a case is judged as a line below the title: there
    // a form feed is ordinary text.
    for (int title = 0; title < 3; ++title) {
      ASSERT_TRUE(reader.next());
      EXPECT_TRUE(reader.same_text());
    }
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.same_text(), c.same) << c.name;
    ASSERT_TRUE(reader.next()) << c.name;
    EXPECT_EQ(reader.pair().number, 5) << c.name;
    EXPECT_EQ(reader.pair().plain.text, "after") << c.name;
    EXPECT_TRUE(reader.same_text()) << c.name;
    EXPECT_FALSE(reader.next());
  }
}

// Lines in view and lines longer than that are compared alike: as the text
// of the whole lines with the sequences left out, a sequence cut by a block
// or by the end of what is in view included.
TEST(PairReader, SameTextOfAnyLineIsThatOfItsWholeTextWithoutSequences) {
  // The seed is fixed, so a failing round comes back when the same build runs again.
  std::mt19937 random(24);
  // Broken pieces stand among whole sequences, and neighbours can join: ESC [, then 1, then m make
  // a sequence that no single piece holds.
  const std::string pieces[] = {"\x1B[1m", "\x1B[", "\x1B", "1", ";", "m", "a", "b", " ", "\x1B[40;37m"};
  // Gives 0 to most - 1 pieces, so the line may also be empty.
  auto line = [&](std::size_t most) {
    std::string text;
    const std::size_t count = random() % most;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  // Odd rounds make lines of up to 19 pieces and even rounds of up to 899, for the short lines and
  // the long ones.
  for (int i = 0; i < 400; ++i) {
    const std::string plain = line(i % 2 ? 20 : 900);
    std::string colour = body + plain;
    // In about half the rounds one piece goes in somewhere after the body colour, the very end
    // included. It may land inside a sequence and break it, or be a sequence itself and change
    // nothing, so an insertion does not yet mean a difference.
    if (random() % 2) colour.insert(body.size() + random() % (plain.size() + 1), pieces[random() % std::size(pieces)]);
    // The expected answer comes from the whole lines in memory, without blocks or reads. It is as
    // good as visible_text(), which has its own test at the end.
    const bool expected = ansi::visible_text(plain) == ansi::visible_text(colour);
    // From 1 to 700 bytes a read, drawn apart for the two newspapers, so their blocks end at
    // different places of the same text.
    ShortSource plain_source(lines({"t", "", "", plain}), 1 + random() % 700);
    ShortSource colour_source(lines({"t", "", "", colour}), 1 + random() % 700);
    TextReader plain_reader(&plain_source), colour_reader(&colour_source);
    PairReader reader(&plain_reader, &colour_reader);
    reader.skip_title_block();
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.same_text(), expected) << i;
    EXPECT_FALSE(reader.next());
  }
}

// What the comparison of the two newspapers line by line needs: where an
// article starts in one and not in the other, and where one ends.
TEST(PairReader, SaysForEachNewspaperApartWhereArticlesStartAndWhereItEnds) {
  const std::string plain = lines({"t", "", "", top + stamps("06-01-91", "3:45 PM"), middle, "body", "more"});
  const std::string colour = lines({"t", "", "", body + "body", box + top + date_colour + stamps("06-01-91", "3:45 PM")});
  ShortSource plain_source(plain, 3), colour_source(colour, 3);
  TextReader plain_reader(&plain_source), colour_reader(&colour_source);
  PairReader reader(&plain_reader, &colour_reader);
  std::vector<std::string> seen;
  while (reader.next()) {
    const LinePair& pair = reader.pair();
    // One entry for each pair: its number, then a word for whatever holds of it. A pair with
    // nothing to report is the number alone.
    seen.push_back(std::to_string(pair.number) + (pair.plain.starts_article() ? " plain" : "") +
                   (pair.colour.starts_article() ? " colour" : "") + (pair.plain.present() ? "" : " plain ended") +
                   (pair.colour.present() ? "" : " colour ended") + (reader.same_text() ? "" : " differ"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4 plain differ", "5 colour differ",
                                            "6 colour ended differ", "7 colour ended differ"}));
  EXPECT_TRUE(reader.at_end());
}

TEST(PairReader, CopiesRunsAsTheyStandCountingBoxTopsAndStoppingWhereAsked) {
  auto article = [](const std::string& date) {
    return std::vector<std::string>{top + stamps(date, "3:45 PM"), middle, bottom, "body", "", ""};
  };
  auto colour_article = [](const std::string& date) {
    return std::vector<std::string>{box + top + date_colour + stamps(date, "3:45 PM"), box + middle, box + bottom,
                                    body + "body", body, ""};
  };
  std::vector<std::string> plain = {"t", "", ""}, colour = {"t", "", ""};
  for (const char* date : {"06-01-91", "05-31-91", "01-01-80", "05-30-91"}) {
    for (const std::string& l : article(date)) plain.push_back(l);
    for (const std::string& l : colour_article(date)) colour.push_back(l);
  }
  // These hide the strings of the same names at the top of the file; this test reads four
  // articles, not one.
  const std::string plain_bytes = lines(plain), colour_bytes = lines(colour);
  StringSource plain_source(plain_bytes), colour_source(colour_bytes);
  TextReader plain_reader(&plain_source), colour_reader(&colour_source);
  PairReader reader(&plain_reader, &colour_reader);
  std::string plain_out, colour_out;
  StringSink plain_sink(&plain_out), colour_sink(&colour_out);
  TextWriter plain_writer(&plain_sink), colour_writer(&colour_sink);
  long box_tops = 0;
  bool apart = false;
  // Asked before the title block is passed, a run must copy nothing and leave the reader where it
  // is, or the lines compared at the end would not match.
  EXPECT_EQ(reader.copy_run(&plain_writer, &colour_writer, [](std::string_view) { return false; }, &box_tops, &apart), 0)
      << "nothing is copied from the title block";
  reader.skip_title_block();
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.pair().number, 4);
  EXPECT_TRUE(reader.pair().plain.starts_article());
  reader.copy(&plain_writer, &colour_writer);
  std::vector<std::string> stopped_at;
  const long copied = reader.copy_run(
      &plain_writer, &colour_writer,
      [&](std::string_view line) {
        stopped_at.push_back(date_as_written(line));
        return line.find("01-01-80") != std::string_view::npos;
      },
      &box_tops, &apart);
  EXPECT_FALSE(apart);
  EXPECT_EQ(copied, 11);
  EXPECT_EQ(box_tops, 1);
  // The question is put for box tops and not for other lines, the one that stops the run included.
  EXPECT_EQ(stopped_at, (std::vector<std::string>{"05-31-91", "01-01-80"}));
  ASSERT_TRUE(reader.next());
  // The line the run stopped at has not been used up: next() still gives it, with its date read in
  // both newspapers.
  EXPECT_EQ(reader.pair().number, 16);
  EXPECT_EQ(reader.pair().plain.date, "01-01-80");
  EXPECT_EQ(reader.pair().colour.date, "01-01-80");
  reader.copy(&plain_writer, &colour_writer);
  // A run that ends right after a box top: the line after it is still its
  // headline.
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.pair().plain.kind, LineKind::headline);
  reader.copy(&plain_writer, &colour_writer);
  // A run may return before the end although nobody asked it to stop. next() and copy() then carry
  // one pair across and the run is tried again, until next() finds no more lines.
  for (;;) {
    reader.copy_run(&plain_writer, &colour_writer, [](std::string_view) { return false; }, &box_tops, &apart);
    EXPECT_FALSE(apart);
    if (!reader.next()) break;
    reader.copy(&plain_writer, &colour_writer);
  }
  // The writers may still hold bytes, so both are flushed before the strings are compared.
  EXPECT_TRUE(plain_writer.flush().ok());
  EXPECT_TRUE(colour_writer.flush().ok());
  // Lines copied singly and lines copied in runs must join without a gap or a repeat. The colour
  // newspaper keeps its sequences byte for byte; the three title lines are missing because they
  // were skipped.
  EXPECT_EQ(plain_out, lines(std::vector<std::string>(plain.begin() + 3, plain.end())));
  EXPECT_EQ(colour_out, lines(std::vector<std::string>(colour.begin() + 3, colour.end())));
}

// Three good reads of 20 bytes give at most 60, less than either newspaper holds, so the failure
// comes before the end. Each newspaper takes its turn to fail while the other reads on without
// trouble.
TEST(PairReader, AFailedReadEndsTheReadingWithThatNewspapersFailure) {
  for (bool plain_fails : {true, false}) {
    ShortSource plain_source(plain_bytes, 20, plain_fails ? 3 : -1);
    ShortSource colour_source(colour_bytes, 20, plain_fails ? -1 : 3);
    TextReader plain(&plain_source), colour(&colour_source);
    PairReader reader(&plain, &colour);
    int pairs = 0;
    while (reader.next()) {
      // The answer does not matter here; the call takes the comparison through the failing
      // newspaper as well.
      reader.same_text();
      ++pairs;
    }
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.failed_plain(), plain_fails);
    EXPECT_EQ(reader.error().reason, "input/output error");
    // The whole pair has eleven lines, so the reader must not have gone through them all.
    EXPECT_LT(pairs, 11);
  }
}

// A sequence is ESC, "[", parameters, intermediate bytes and one final byte, in that order. What
// breaks the order or is cut off stays visible as text. With 30 parameter bytes it is still a
// sequence, 33 bytes in all; with 31 it is text.
TEST(AnsiSequence, OneGrammarOfWhatIsASequence) {
  struct Case {
    std::string line, visible;
  } cases[] = {
      {"\x1B[1;33mbold\x1B[0m", "bold"},
      {"\x1B[2J", ""},
      {"a\x1B[5Cb\x1B[?25lc", "abc"},              // a cursor move, a private mode
      {"\x1B[1 qx", "x"},                          // an intermediate byte
      {"\x1B" "x", "\x1B" "x"},                    // ESC alone
      {"\x1B[1", "\x1B[1"},                        // cut off by the line's end
      {"\x1B[1\x1B[2m", "\x1B[1"},                 // an ESC in it: a sequence begins again
      {"\x1B[ 1m", "\x1B[ 1m"},                    // a parameter after an intermediate
      {"\x1B[" + std::string(30, '1') + "m!", "!"},  // the longest
      {"\x1B[" + std::string(31, '1') + "m", "\x1B[" + std::string(31, '1') + "m"},
  };
  // The message leaves out the first byte, an ESC in nearly all the cases. A case must not be
  // empty, as substr(1) would throw.
  for (const Case& c : cases) EXPECT_EQ(ansi::visible_text(c.line), c.visible) << c.line.substr(1);
  EXPECT_TRUE(ansi::is_colour_sequence("\x1B[40;37m"));
  // Being a sequence is not enough: this one has another final byte, and the next ends in m but
  // has the private "?" before its number.
  EXPECT_FALSE(ansi::is_colour_sequence("\x1B[2J"));
  EXPECT_FALSE(ansi::is_colour_sequence("\x1B[?1m"));
}

}  // namespace
}  // namespace quirel

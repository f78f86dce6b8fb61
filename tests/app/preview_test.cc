/*
 * Checks how a newspaper's code page bytes become UTF-8 text, first on the conversion alone and
 * then through whole runs with --preview. The table of byte cases goes through shown, which feeds
 * one block and finishes, and the split test holds two-block conversions against that same result.
 * The run tests start from a configuration and a newspaper pair in a MemoryEnv and compare its
 * output, error text, files and operation log afterwards. A preview must leave the files as they
 * were, whether it succeeds or fails.
 */
#include "app/preview.h"

#include <gtest/gtest.h>

#include "app/run.h"
#include "platform/memory_env.h"

namespace quirel {
namespace {

using testing::MemoryEnv;

using Newspaper = PreviewConversion::Newspaper;

// The result is complete only after finish, which adds what no single block can settle: a lone CR
// at the end becomes its glyph, colours are reset and a last line without an end gets one. Cases
// that name neither option convert a colour newspaper into a pipe.
std::string shown(std::string_view bytes, bool terminal = false, Newspaper newspaper = Newspaper::colour) {
  PreviewConversion conversion(newspaper, terminal);
  std::string out;
  conversion.convert(bytes, &out);
  conversion.finish(&out);
  return out;
}

// The reset goes where the text stops: "X\r\n" after a colour gives "X\n" and then the reset,
// while "X" alone gives the reset and then the added line end. Empty input stays empty, with no
// line end added.
TEST(PreviewConversion, GlyphsForTextControlsForTheLayout) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, because one case holds a NUL byte, which is
    // expected to come out as a space.
    std::string bytes;
    std::string text;
    bool terminal = false;
    // Decides which clear-screen counts at the very start: the form feed in the plain newspaper,
    // ESC[2J in the colour one. The other kind, or either one later in the text, is shown as
    // glyphs. Colour sequences pass only in the colour newspaper.
    Newspaper newspaper = Newspaper::colour;
  } cases[] = {
      {"box lines", "      \xC9\xCD\xBB\r\n\xCD\xB9 Club \xCC\xCD\r\n", "      ╔═╗\n═╣ Club ╠═\n"},
      {"title line", "-\xAF QUIREL Version 1.04\r\n\r\n", "-» QUIREL Version 1.04\n\n"},
      {"accents and shades", "Caf\x82 \xAB \xB0\xB1\xB2\xDB", "Café ½ ░▒▓█\n"},
      {"colour sequences pass, colours reset at the end", "\x1B[44m\x1B[33mX\r\n",
       "\x1B[44m\x1B[33mX\n\x1B[0m"},
      {"a colour sequence of several numbers", "\x1B[0;1;44mX", "\x1B[0;1;44mX\x1B[0m\n"},
      {"colour end mark", "\x1B[40m\x1B[37m\x10", "\x1B[40m\x1B[37m►\x1B[0m\n"},
      {"plain end mark", "a\r\n\x10", "a\n►\n", false, Newspaper::plain},
      {"carried-over end mark", "\x10\r\n", "►\n"},
      {"plain clear-screen line into a pipe: left out with its line end", "\x0C\r\n-\r\n", "-\n", false,
       Newspaper::plain},
      {"plain clear-screen line on a terminal", "\x0C\r\n-\r\n", "\x1B[2J\x1B[H\n-\n", true, Newspaper::plain},
      {"colour clear-screen line into a pipe: left out with its line end", "\x1B[2J\r\n-\r\n", "-\n"},
      {"colour clear-screen line on a terminal", "\x1B[2J\r\n-", "\x1B[2J\x1B[H\n-\n", true},
      {"an empty line after the clear-screen line stays", "\x1B[2J\r\n\r\n-", "\n-\n"},
      {"the clear-screen line ended by LF alone", "\x0C\n-", "-\n", false, Newspaper::plain},
      {"form feed in the text", "a\x0C", "a♀\n"},
      {"form feed first in the colour newspaper", "\x0C\r\n", "♀\n"},
      {"clear sequence in the text", "a\x1B[2J", "a←[2J\n", true},
      {"alternate screen", "\x1B[?1049hX", "←[?1049hX\n", true},
      {"cursor report request", "a\x1B[6n", "a←[6n\n", true},
      {"cursor move", "\x1B[1;1H", "←[1;1H\n"},
      {"title of the window", "\x1B]0;owned\x07", "←]0;owned•\n"},
      {"colour sequence in the plain newspaper", "\x1B[31mred", "←[31mred\n", true, Newspaper::plain},
      {"colour clear-screen first in the plain newspaper", "\x1B[2J\r\n", "←[2J\n", true, Newspaper::plain},
      {"CR alone", "a\rb", "a♪b\n"},
      {"CR at the end", "a\r", "a♪\n"},
      {"LF alone ends a line", "a\nb\n", "a\nb\n"},
      {"ESC that begins no sequence", "\x1BX\x1B", "←X←\n"},
      {"sequence broken by a letter-less byte", "\x1B[4\x01m", "←[4☺m\n"},
      {"other control bytes", std::string("\x07\x09\x1A\x7F\x00", 5), "•○→⌂ \n"},
      {"empty newspaper", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.bytes, c.terminal, c.newspaper), c.text) << "case: " << c.name;
}

TEST(PreviewConversion, SameWhereverTheBlocksSplit) {
  // Holds the places where a block's end could mislead the conversion: the clear-screen line, CR
  // with and without LF, ESC before an ordinary letter, a refused sequence and colours still set
  // at the end.
  const std::string bytes =
      "\x1B[2J\r\n\x1B[44m\x1B[33m\xC9\xCD\r\na\rb\x1B" "X\x1B[?1049h\r\n\x1B[40m\x1B[37m\x10";
  for (bool terminal : {true, false}) {
    const std::string whole = shown(bytes, terminal);
    // Both ends are included, so an empty first or second block is tried too. A cut at 1 parts ESC
    // from "[2J", and a cut at 5 parts the CR of the first line from its LF.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      PreviewConversion conversion(Newspaper::colour, terminal);
      std::string out;
      conversion.convert(std::string_view(bytes).substr(0, cut), &out);
      conversion.convert(std::string_view(bytes).substr(cut), &out);
      conversion.finish(&out);
      EXPECT_EQ(out, whole) << "cut at: " << cut << ", terminal " << terminal;
    }
  }
}

class Preview : public ::testing::Test {
 protected:
  // Also called by hand between failure cases, so it must put back every file that a case takes
  // away.
  void SetUp() override {
    env.files["QUIREL.CFG"] = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\nY\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
    env.files["NEWS.BBS"] = "-\xAF QUIREL\r\n\xC9\xCD\xBB\r\n\x10";
    // Differs from the plain newspaper only in its colour sequences, so the output tells which of
    // the two was shown.
    env.files["NEWS.CLR"] = "-\xAF QUIREL\r\n\x1B[44m\x1B[33m\xC9\xCD\xBB\r\n\x1B[40m\x1B[37m\x10";
  }

  // Runs the command line through the run driver, as main does.
  int run_with(const std::vector<std::string>& arguments) { return run(arguments, &env); }

  // The file operations of the run, other than opening for reading.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    // Position 0 ties the match to the start of the entry, so "open " further along, as in a path,
    // does not drop it.
    for (const std::string& op : env.log)
      if (op.rfind("open ", 0) != 0) out.push_back(op);
    return out;
  }

  MemoryEnv env;
};

TEST_F(Preview, ShowsTheColourNewspaperAndTouchesNothing) {
  // A copy, since the run works on env itself.
  const auto files = env.files;
  EXPECT_EQ(run_with({"--preview"}), 0);
  EXPECT_EQ(env.out, "-» QUIREL\n\x1B[44m\x1B[33m╔═╗\n\x1B[40m\x1B[37m►\x1B[0m\n");
  EXPECT_EQ(env.err, "");
  EXPECT_EQ(env.files, files);
  EXPECT_EQ(changes(), std::vector<std::string>{});
  EXPECT_EQ(env.open_count(), 0u);
}

TEST_F(Preview, PlainShowsThePlainNewspaperInEitherOrder) {
  // The first list names its type, and the second is converted to the same one.
  for (const auto& arguments : {std::vector<std::string>{"--preview", "--plain"}, {"--plain", "--preview"}}) {
    env.out.clear();
    EXPECT_EQ(run_with(arguments), 0) << "arguments: " << arguments[0] << " " << arguments[1];
    EXPECT_EQ(env.out, "-» QUIREL\n╔═╗\n►\n") << "arguments: " << arguments[0] << " " << arguments[1];
  }
}

// The plain newspaper here has no clear-screen line, so a terminal gets the same text as a pipe,
// and the exact comparison rules out a banner.
TEST_F(Preview, NoBannerOnATerminal) {
  env.terminal = true;
  EXPECT_EQ(run_with({"--preview", "--plain"}), 0);
  EXPECT_EQ(env.out, "-» QUIREL\n╔═╗\n►\n");
}

// With both newspapers gone the message names the one asked for; with one gone it names the
// missing one, so --plain without NEWS.CLR still complains of NEWS.CLR.
TEST_F(Preview, FailuresGiveStatusOneAndAMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> missing;  // files taken away first
    // The file stays in place but reading it fails; empty for none.
    std::string unreadable;
    std::string message;  // a piece of the message on standard error
  } cases[] = {
      {"no newspaper yet", {"--preview"}, {"NEWS.BBS", "NEWS.CLR"}, "", "colour newspaper \"NEWS.CLR\""},
      {"no plain newspaper yet", {"--preview", "--plain"}, {"NEWS.BBS", "NEWS.CLR"}, "", "plain newspaper \"NEWS.BBS\""},
      // Half a pair, which a run refuses: the run's message.
      {"no colour newspaper", {"--preview", "--plain"}, {"NEWS.CLR"}, "",
       "Old Newspaper Pair Incomplete: NEWS.CLR: "},
      {"no plain newspaper", {"--preview"}, {"NEWS.BBS"}, "", "Old Newspaper Pair Incomplete: NEWS.BBS: "},
      {"no configuration", {"--preview"}, {"QUIREL.CFG"}, "", "cannot read QUIREL.CFG"},
      {"unreadable configuration", {"--preview"}, {}, "QUIREL.CFG", "cannot read QUIREL.CFG"},
      {"unreadable newspaper", {"--preview"}, {}, "NEWS.CLR", "reading the colour newspaper \"NEWS.CLR\" failed"},
      {"an article beside it", {"--preview", "a.txt"}, {}, "", "not \"a.txt\""},
  };
  for (const Case& c : cases) {
    // One env serves all the cases, so the files erased for the case before are restored first.
    SetUp();
    env.out.clear();
    env.err.clear();
    env.unreadable.clear();
    for (const std::string& missing : c.missing) env.files.erase(missing);
    if (!c.unreadable.empty()) env.unreadable.insert(c.unreadable);
    EXPECT_EQ(run_with(c.arguments), 1) << "case: " << c.name;
    EXPECT_NE(env.err.find(c.message), std::string::npos) << "case: " << c.name << "\nerr: " << env.err;
    EXPECT_EQ(env.err.back(), '\n') << "case: " << c.name;
    EXPECT_EQ(env.out.find("QUIREL - Version"), std::string::npos) << "case: " << c.name;
    // The loop does not clear the log, so a change made in one case also fails the cases after it.
    EXPECT_EQ(changes(), std::vector<std::string>{}) << "case: " << c.name;
    EXPECT_EQ(env.open_count(), 0u) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace quirel

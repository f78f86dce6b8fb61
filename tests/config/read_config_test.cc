// Reading QUIREL.CFG: 13 settings, each its own whole line.
#include "config/read_config.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pair/own_files.h"
#include "platform/memory_env.h"
#include "text/visible_bytes.h"

namespace quirel {
namespace {

// Every field, so that a failing case shows the whole record.
std::string describe(const NewsConfig& c) {
  // Tests compare two records through this text, not field by field, so a setting left out here
  // would go unchecked by them. The 300 given for both paths is above the 200 characters of the
  // longest path in the tables.
  std::ostringstream out;
  out << "plain=[" << testing::visible(c.plain_path, 300) << "] colour=[" << testing::visible(c.colour_path, 300)
      << "] clear=" << c.clear_screen_flag << " end=" << c.end_mark_flag << " box=" << c.box.background << "/"
      << c.box.foreground << " headline=" << c.headline.background << "/" << c.headline.foreground
      << " date=" << c.date_line.background << "/" << c.date_line.foreground << " body=" << c.body.background << "/"
      << c.body.foreground << " keep=" << c.keep_days;
  return out.str();
}

// The file made of `lines`, each followed by `line_end`.
std::string file_of(const std::vector<std::string>& lines, const std::string& line_end = "\r\n") {
  std::string bytes;
  // The last line gets a line end too, and no lines at all give an empty string. A case that wants
  // its last line open has to cut the end off afterwards: the default "\r\n" is two bytes, hence
  // the size() - 2 in the table of cases.
  for (const std::string& line : lines) bytes += line + line_end;
  return bytes;
}

// The example sysops start from: one value per line.
const std::vector<std::string> example = {"NEWS.BBS", "NEWS.CLR", "Y", "N", "4", "3", "1", "7", "0", "6", "2", "5", "14"};

// Written out by hand, not read from the lines above, so that it can serve as the expected result.
// The two have to be changed together.
NewsConfig example_config() {
  NewsConfig c;
  c.plain_path = "NEWS.BBS";
  c.colour_path = "NEWS.CLR";
  c.clear_screen_flag = true;
  c.end_mark_flag = false;
  c.box = {4, 3};
  c.headline = {1, 7};
  c.date_line = {0, 6};
  c.body = {2, 5};
  c.keep_days = 14;
  return c;
}

// The example with line `index` replaced by `text`.
std::vector<std::string> example_with(std::size_t index, const std::string& text) {
  std::vector<std::string> lines = example;
  lines[index] = text;
  return lines;
}

// One accepted file and the record it has to give.
struct Case {
  const char* name;
  std::string bytes;
  // A plain function pointer, so that a row can name example_config itself or give a lambda
  // without captures. It is called only when the case is compared.
  NewsConfig (*want)();
};

// Lets a row state just the field that differs from the example. Each call changes a fresh copy,
// so no row sees another's change.
NewsConfig with(void (*change)(NewsConfig*)) {
  NewsConfig c = example_config();
  change(&c);
  return c;
}

// Two lambdas, one inside the other: the outer becomes Case::want, the inner the argument of
// with(). Neither can capture, as both turn into function pointers. CHANGED(c->keep_days = 0) is
// thus the example with 0 days. A comma in the body has to be inside parentheses, as in
// std::string(200, 'p'), or the preprocessor takes it for a second argument.
#define CHANGED(body) [] { return with([](NewsConfig* c) { body; }); }

// The starting point for files that end early. A colour whose line is missing is the default
// colour, whereas one whose line is there but empty is 0. Paths, flags and days stay as a new
// NewsConfig has them.
NewsConfig empty_settings() {
  NewsConfig c;
  c.box = c.headline = c.date_line = c.body = {default_colour, default_colour};
  return c;
}

// Has to come after `example`: the rows call file_of(example) while the program starts, and
// objects of one source file are initialised in the order they are defined. Numbers are read from
// the front of a line, so "14 days" gives 14. Colours up to 9 are kept, negative ones too, and
// higher ones become 9. For 65536 that also shows that the value is not cut to 16 bits, which
// would make it 0, a valid colour.
const Case cases[] = {
    {"one value per line, CR LF", file_of(example), example_config},
    {"one value per line, LF alone", file_of(example, "\n"), example_config},
    {"last line without line end", file_of(example).substr(0, file_of(example).size() - 2), example_config},
    {"lines after the 13th are ignored", file_of(example) + "extra\r\n99\r\n", example_config},
    {"Ctrl-Z ends the file", file_of(example) + "\x1A" "garbage", example_config},
    {"flag y counts as on", file_of(example_with(3, "y")), CHANGED(c->end_mark_flag = true)},
    {"flag Yes counts as off", file_of(example_with(2, "Yes")), CHANGED(c->clear_screen_flag = false)},
    {"flag Y and a blank counts as off", file_of(example_with(2, "Y ")), CHANGED(c->clear_screen_flag = false)},
    {"flag n counts as off", file_of(example_with(2, "n")), CHANGED(c->clear_screen_flag = false)},
    {"an empty flag line counts as off", file_of(example_with(2, "")), CHANGED(c->clear_screen_flag = false)},
    {"flag YY counts as off", file_of(example_with(2, "YY")), CHANGED(c->clear_screen_flag = false)},
    {"flag Y with a lone CR counts as off", file_of(example_with(2, "Y\r")), CHANGED(c->clear_screen_flag = false)},
    // Lines that shifted every later setting when values were read by size:
    {"a two-digit colour: 9, the rest as written", file_of(example_with(4, "12")),
     CHANGED(c->box.background = default_colour)},
    {"a flag line of 4 characters shifts nothing", file_of(example_with(2, "Yes ")),
     CHANGED(c->clear_screen_flag = false)},
    {"a colour digit and a blank", file_of(example_with(5, "3 ")), example_config},
    {"a path of 200 characters shifts nothing", file_of(example_with(0, std::string(200, 'p'))),
     CHANGED(c->plain_path = std::string(200, 'p'))},
    {"a days line of 1000", file_of(example_with(12, "1000")), CHANGED(c->keep_days = 1000)},
    {"a days line of 365", file_of(example_with(12, "365")), CHANGED(c->keep_days = 365)},
    {"a days line of -1", file_of(example_with(12, "-1")), CHANGED(c->keep_days = -1)},
    {"a days line beyond 16 bits holds at 32767", file_of(example_with(12, "99999")), CHANGED(c->keep_days = 32767)},
    {"a negative days line beyond 16 bits holds at -32768", file_of(example_with(12, "-40000")),
     CHANGED(c->keep_days = -32768)},
    {"a days line of 0 keeps its meaning", file_of(example_with(12, "0")), CHANGED(c->keep_days = 0)},
    {"a number followed by text", file_of(example_with(12, "14 days")), CHANGED(c->keep_days = 14)},
    {"a days line with blanks in front", file_of(example_with(12, " \t21")), CHANGED(c->keep_days = 21)},
    {"colour 8 is kept", file_of(example_with(11, "8")), CHANGED(c->body.foreground = 8)},
    {"colour 9 stays 9", file_of(example_with(11, "9")), CHANGED(c->body.foreground = 9)},
    {"colour 10 becomes 9", file_of(example_with(6, "10")), CHANGED(c->headline.background = default_colour)},
    {"colour 65536 becomes 9", file_of(example_with(6, "65536")), CHANGED(c->headline.background = default_colour)},
    {"a negative colour is kept", file_of(example_with(8, "-1")), CHANGED(c->date_line.background = -1)},
    {"a colour of text gives 0", file_of(example_with(9, "cyan")), CHANGED(c->date_line.foreground = 0)},
    {"an empty colour line gives 0", file_of(example_with(10, "")), CHANGED(c->body.background = 0)},
    {"a path keeps trailing blanks", file_of(example_with(0, "NEWS.BBS  ")), CHANGED(c->plain_path = "NEWS.BBS  ")},
    {"a path keeps leading blanks and tabs", file_of(example_with(1, " \tNEWS.CLR")),
     CHANGED(c->colour_path = " \tNEWS.CLR")},
    {"a path keeps a lone CR", file_of(example_with(1, "NEWS.CLR\r")), CHANGED(c->colour_path = "NEWS.CLR\r")},
    {"a path ends at a zero byte", file_of(example_with(0, std::string("NEWS\0X.BBS", 10))),
     CHANGED(c->plain_path = "NEWS")},
    {"a path in a directory", file_of(example_with(0, "C:\\BBS\\DISPLAY\\NEWS.BBS")),
     CHANGED(c->plain_path = "C:\\BBS\\DISPLAY\\NEWS.BBS")},
    {"only the two path lines",
     file_of({"NEWS.BBS", "NEWS.CLR"}),
     [] {
       // The other eleven settings have no line here, and the file is still accepted: a missing
       // days line gives 0, while an empty one is refused.
       NewsConfig c = empty_settings();
       c.plain_path = "NEWS.BBS";
       c.colour_path = "NEWS.CLR";
       return c;
     }},
    {"the days line missing", file_of(std::vector<std::string>(example.begin(), example.begin() + 12)),
     CHANGED(c->keep_days = 0)},
    {"the file ends after the first colour",
     file_of(std::vector<std::string>(example.begin(), example.begin() + 5)),
     [] {
       NewsConfig c = empty_settings();
       c.plain_path = "NEWS.BBS";
       c.colour_path = "NEWS.CLR";
       c.clear_screen_flag = true;
       c.box.background = 4;
       return c;
     }},
    {"a UTF-8 byte-order mark is dropped", "\xEF\xBB\xBF" + file_of(example), example_config},
    {"a byte-order mark only at the start is one", file_of(example_with(1, "\xEF\xBB\xBFNEWS.CLR")),
     CHANGED(c->colour_path = "\xEF\xBB\xBFNEWS.CLR")},
};

TEST(ReadConfig, EachSettingIsItsOwnWholeLine) {
  for (const Case& c : cases) {
    // A new Env for each case, so that neither files nor open handles carry over from the one
    // before.
    testing::MemoryEnv env;
    env.files[config_file_name] = c.bytes;
    NewsConfig config;
    // No case expects 77 days, so a read that leaves the field alone fails, above all where the
    // days line is missing and 0 has to be set.
    config.keep_days = 77;  // anything read over
    // A failed read ends the whole test, since the record would then say nothing. The checks below
    // let the remaining cases run.
    ASSERT_TRUE(read_config(&env, config_file_name, &config).ok()) << "case: " << c.name;
    EXPECT_EQ(describe(config), describe(c.want())) << "case: " << c.name << "\n  file: " << testing::visible(c.bytes, 200);
    // Counted after the read has returned, so a file that read_config left open shows here.
    EXPECT_EQ(env.open_count(), 0u) << "case: " << c.name;
  }
}

// Each line is read once with the Env as Windows and once not. The quotes come off only on
// Windows, and only when the first and the last byte of the line are two different quotes. A blank
// after the closing quote is enough to keep them.
TEST(ReadConfig, QuotesAroundAPathAreSyntaxOnWindowsOnly) {
  struct Quoted {
    std::string line;
    std::string on_windows;  // elsewhere the line is the path, quotes and all
  };
  const Quoted lines[] = {
      {"\"C:\\BBS\\My News\\NEWS.BBS\"", "C:\\BBS\\My News\\NEWS.BBS"},
      {"\"NEWS.BBS\"", "NEWS.BBS"},
      {"\"", "\""},                    // one quote is not a pair
      {"\"NEWS.BBS", "\"NEWS.BBS"},    // nor is a quote at one end
      {"NEWS.BBS\"", "NEWS.BBS\""},
      {"\"NEWS.BBS\" ", "\"NEWS.BBS\" "},  // the path is the whole line
  };
  for (const Quoted& q : lines) {
    for (bool windows : {false, true}) {
      testing::MemoryEnv env;
      env.windows = windows;
      env.files[config_file_name] = file_of(example_with(0, q.line));
      NewsConfig config;
      ASSERT_TRUE(read_config(&env, config_file_name, &config).ok()) << q.line;
      EXPECT_EQ(config.plain_path, windows ? q.on_windows : q.line) << "line: " << q.line << " windows: " << windows;
      // The line after the quoted one has to come out as usual, so taking off quotes shifts
      // nothing.
      EXPECT_EQ(config.colour_path, "NEWS.CLR");
    }
  }
  testing::MemoryEnv env;
  env.windows = true;
  env.files[config_file_name] = file_of(example_with(1, "\"D:\\NEWS.CLR\""));
  NewsConfig config;
  Status error;
  ASSERT_TRUE(read_config(&env, config_file_name, &config).ok());
  EXPECT_EQ(config.colour_path, "D:\\NEWS.CLR");
  // Quotes around nothing leave no path.
  env.files[config_file_name] = file_of(example_with(0, "\"\""));
  // The line holds two characters, yet the path is empty once the quotes are off. The check for a
  // missing path therefore has to come after the quotes are taken off, and it gives the same
  // message as an empty line.
  error = read_config(&env, config_file_name, &config);
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.reason, "QUIREL.CFG line 1: no path of the plain newspaper");
}

// Slips that would cost articles or fail only once files are open: refused
// with the line named, the record untouched.
TEST(ReadConfig, RefusesSettingsThatCannotBeTaken) {
  // The reason is compared whole, so a change to the wording of a message has to be made here too.
  struct Refused {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const std::string utf16_reason =
      "QUIREL.CFG is saved in UTF-16; save it as ANSI or UTF-8 (Notepad: Save As, Encoding; PowerShell: "
      "Out-File -Encoding ascii)";
  // Puts the byte-order mark first, then pairs each character with a zero byte: N is 4E 00 in
  // little-endian order and 00 4E in big-endian. This is right for ASCII only, which is all the
  // example holds. The strings are built from character lists because a literal would end at the
  // zero byte.
  auto utf16 = [](const std::string& text, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) out += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const Refused cases[] = {
      {"days of letters", file_of(example_with(12, "abc")), "QUIREL.CFG line 13: no number in \"abc\""},
      {"days l4, a letter for a digit", file_of(example_with(12, "l4")), "QUIREL.CFG line 13: no number in \"l4\""},
      {"days two weeks", file_of(example_with(12, "two weeks")), "QUIREL.CFG line 13: no number in \"two weeks\""},
      {"an empty days line", file_of(example_with(12, "")), "QUIREL.CFG line 13: no number in \"\""},
      {"a days line of blanks and a sign", file_of(example_with(12, " - 5")),
       "QUIREL.CFG line 13: no number in \" - 5\""},
      {"a long days line is quoted short", file_of(example_with(12, std::string(30, 'x'))),
       "QUIREL.CFG line 13: no number in \"" + std::string(20, 'x') + "...\""},
      {"an empty plain path", file_of(example_with(0, "")), "QUIREL.CFG line 1: no path of the plain newspaper"},
      {"a plain path cut to nothing by a zero byte", file_of(example_with(0, std::string("\0NEWS.BBS", 9))),
       "QUIREL.CFG line 1: no path of the plain newspaper"},
      {"an empty colour path", file_of(example_with(1, "")), "QUIREL.CFG line 2: no path of the colour newspaper"},
      {"only one path line", file_of({"NEWS.BBS"}), "QUIREL.CFG line 2: no path of the colour newspaper"},
      {"an empty file", "", "QUIREL.CFG line 1: no path of the plain newspaper"},
      {"a byte-order mark alone", "\xEF\xBB\xBF\r\nNEWS.CLR\r\n", "QUIREL.CFG line 1: no path of the plain newspaper"},
      {"UTF-16 little-endian", utf16(file_of(example), true), utf16_reason},
      {"UTF-16 big-endian", utf16(file_of(example), false), utf16_reason},
  };
  for (const Refused& c : cases) {
    testing::MemoryEnv env;
    env.files[config_file_name] = c.bytes;
    // Begins with the example's values instead of an empty record, so that a read which clears the
    // record before it fails is noticed.
    NewsConfig config = example_config();
    Status error = read_config(&env, config_file_name, &config);
    EXPECT_FALSE(error.ok()) << "case: " << c.name;
    EXPECT_EQ(error.reason, c.reason) << "case: " << c.name;
    EXPECT_EQ(describe(config), describe(example_config())) << "case: " << c.name << ": the record is untouched";
    // Refusals return early, and the file has to be closed on that way out as well.
    EXPECT_EQ(env.open_count(), 0u) << "case: " << c.name;
  }
}

// The test Env's code page for paths is Latin-1, so \xC9 is É there and
// \xC3\x89 is its UTF-8.
TEST(ReadConfig, PathsOfAUtf8FileAreTakenAsWrittenAndOthersFromTheCodePage) {
  // The lines as they stand in the file, and the two paths expected of them on Windows. Elsewhere
  // the lines themselves are the expectation, so they need no fields of their own.
  struct Encoded {
    const char* name;
    std::vector<std::string> lines;
    std::string plain, colour;  // as the Windows Env is given them
  };
  const Encoded files[] = {
      {"UTF-8", example_with(0, "CAF\xC3\x89.BBS"), "CAF\xC3\x89.BBS", "NEWS.CLR"},
      {"the code page", example_with(1, "CAF\xC9.CLR"), "NEWS.BBS", "CAF\xC3\x89.CLR"},
      {"ASCII", example, "NEWS.BBS", "NEWS.CLR"},
      // One path line that is not UTF-8 makes both the code page's: the
      // first line's bytes are then Latin-1 characters.
      {"UTF-8 on one line, the code page on the other",
       [] {
         // example_with replaces a single line, so the second one is changed here by hand.
         std::vector<std::string> lines = example_with(0, "CAF\xC3\x89.BBS");
         lines[1] = "CAF\xC9.CLR";
         return lines;
       }(),
       "CAF\xC3\x83\xC2\x89.BBS", "CAF\xC3\x89.CLR"},
      {"UTF-8 elsewhere only", example_with(12, "14 \xE2\x80\x94 two weeks"), "NEWS.BBS", "NEWS.CLR"},
  };
  for (const Encoded& f : files) {
    for (bool windows : {false, true}) {
      testing::MemoryEnv env;
      env.windows = windows;
      env.files[config_file_name] = file_of(f.lines);
      NewsConfig config;
      ASSERT_TRUE(read_config(&env, config_file_name, &config).ok()) << f.name;
      // On POSIX a path is bytes: always as written.
      EXPECT_EQ(config.plain_path, windows ? f.plain : f.lines[0]) << f.name << " windows: " << windows;
      // Both paths are checked in every row, since the encoding of one decides how the other is
      // read.
      EXPECT_EQ(config.colour_path, windows ? f.colour : f.lines[1]) << f.name << " windows: " << windows;
    }
  }
}

// Three ways for the file to be out of reach, each set up in a new Env. Only a missing file may
// report not found, so that a caller can tell it from one that is there but cannot be read.
TEST(ReadConfig, FailsWhenTheFileCannotBeOpenedOrRead) {
  struct Failure {
    const char* name;
    // Puts the Env into the failing state before the read. For the missing file it does nothing,
    // as a new Env holds no files.
    void (*arrange)(testing::MemoryEnv*);
    bool not_found;
  };
  const Failure failures[] = {
      {"missing", [](testing::MemoryEnv*) {}, true},
      {"a directory", [](testing::MemoryEnv* env) { env->directories.insert(config_file_name); }, false},
      {"unreadable",
       [](testing::MemoryEnv* env) {
         env->files[config_file_name] = file_of(example);
         env->unreadable.insert(config_file_name);
       },
       false},
  };
  for (const Failure& f : failures) {
    testing::MemoryEnv env;
    f.arrange(&env);
    NewsConfig config = example_config();
    Status error = read_config(&env, config_file_name, &config);
    EXPECT_FALSE(error.ok()) << "case: " << f.name;
    EXPECT_EQ(error.is_not_found(), f.not_found) << "case: " << f.name;
    // The prefix is 12 characters long, so a longer reason has some text after it. That text is
    // left open, unlike the messages for refused settings, which are compared whole.
    EXPECT_TRUE(error.reason.starts_with("QUIREL.CFG: ") && error.reason.size() > 12)
        << "case: " << f.name << ": reason '" << error.reason << "'";
    EXPECT_EQ(describe(config), describe(example_config())) << "case: " << f.name << ": the record is untouched";
    EXPECT_EQ(env.open_count(), 0u) << "case: " << f.name;
  }
}

// The example with `count` lines, the rest missing.
std::vector<std::string> example_first(std::size_t count) {
  // The count may not be above 13, or the end would lie past the vector. With 12 the days line is
  // missing.
  return std::vector<std::string>(example.begin(), example.begin() + count);
}

// The example with `more` lines after its 13.
std::vector<std::string> example_and(const std::vector<std::string>& more) {
  std::vector<std::string> lines = example;
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Each file is accepted and read twice, without and with a list for warnings. The records have to
// be equal and the list has to match exactly.
TEST(ReadConfig, WarnsOfEachLineThatIsProbablyAMistakeAndReadsItAsBefore) {
  // The end of three messages: for days of 0, for a missing days line and for a file of paths
  // only. The last two leave the days at 0, so all three have the same effect.
  const std::string dropped = "every article but today's is dropped";
  // For values outside 0 to 7 that are kept as written, here 8 and -1. A value such as 12 is
  // replaced by the default colour and has a message of its own.
  const std::string no_colour = "is not a colour from 0 to 7: it makes a colour sequence that terminals do not understand";
  struct Slip {
    const char* name;
    std::vector<std::string> lines;
    // In the order they are given. One line can earn two: "12 x" is first reported as read as 12,
    // then as no colour from 0 to 7.
    std::vector<std::string> warnings;  // after "QUIREL.CFG "
  } slips[] = {
      {"the example", example, {}},
      {"flags of N, n, y and empty", [] { auto l = example_with(2, "n"); l[3] = ""; return l; }(), {}},
      {"a flag of Yes", example_with(2, "Yes"), {"line 3: \"Yes\" is read as off: a flag is on only as Y or y"}},
      {"a flag with a blank", example_with(3, "Y "), {"line 4: \"Y \" is read as off: a flag is on only as Y or y"}},
      {"a colour above 8", example_with(4, "12"),
       {"line 5: \"12\" is not a colour from 0 to 7: it is read as the terminal's default colour"}},
      {"a colour of 8", example_with(5, "8"), {"line 6: \"8\" " + no_colour}},
      {"a negative colour", example_with(6, "-1"), {"line 7: \"-1\" " + no_colour}},
      {"a colour with text after it", example_with(7, "3 x"), {"line 8: \"3 x\" is read as 3"}},
      {"a colour that is no number", example_with(8, "red"),
       {"line 9: \"red\" is not a number: it is read as 0 (black)"}},
      {"a colour with both slips", example_with(11, "12 x"),
       {"line 12: \"12 x\" is read as 12",
        "line 12: \"12 x\" is not a colour from 0 to 7: it is read as the terminal's default colour"}},
      // Days that are no number, and a file without both paths, are refused
      // (RefusesSettingsThatCannotBeTaken).
      {"days with text after them", example_with(12, "14 days"), {"line 13: \"14 days\" is read as 14"}},
      {"days of 0", example_with(12, "0"), {"line 13: \"0\": with 0 days to keep, " + dropped}},
      {"days below 0", example_with(12, "-1"),
       {"line 13: \"-1\": with -1 days to keep, every article is dropped, today's too"}},
      {"a path with a blank at its start", example_with(0, " NEWS.BBS"),
       {"line 1: \" NEWS.BBS\" has blanks at its start or end: they are part of the path"}},
      {"a path with a tab at its end", example_with(1, "NEWS.CLR\t"),
       {"line 2: \"NEWS.CLR?\" has blanks at its start or end: they are part of the path"}},
      {"a control byte is quoted as ?", example_with(2, "Y\x1B[2J"),
       {"line 3: \"Y?[2J\" is read as off: a flag is on only as Y or y"}},
      {"the days line missing", example_first(12),
       {"line 13: missing, with every line after it (the file has 12 lines of 13): the days to keep are 0, so " +
        dropped}},
      {"only the paths", example_first(2),
       {"line 3: missing, with every line after it (the file has 2 lines of 13): the flags are off, the colours are "
        "the terminal's default and the days to keep are 0, so " + dropped}},
      {"a fourteenth line", example_and({"NEWS.TXT"}), {"line 14: \"NEWS.TXT\" is past the 13 settings and is not read"}},
      {"blank lines, then text", example_and({"", " \t", "more"}),
       {"line 16: \"more\" is past the 13 settings and is not read"}},
      {"blank lines at the end", example_and({"", "  "}), {}},
  };
  for (const Slip& c : slips) {
    // The messages have to be the same for both line ends, so the CR of a CR LF may not turn up in
    // the quoted text or count as a blank at the end of a path.
    for (const char* line_end : {"\r\n", "\n"}) {
      testing::MemoryEnv env;
      env.files[config_file_name] = file_of(c.lines, line_end);
      NewsConfig quiet, noted;
      // The list is not empty beforehand: read_config has to replace what it holds, even where
      // there is nothing to warn of, and not add to it.
      std::vector<std::string> warnings = {"left over"};
      ASSERT_TRUE(read_config(&env, config_file_name, &quiet).ok()) << "case: " << c.name;
      ASSERT_TRUE(read_config(&env, config_file_name, &noted, &warnings).ok()) << "case: " << c.name;
      EXPECT_EQ(describe(noted), describe(quiet)) << "case: " << c.name << ": warnings changed the reading";
      std::vector<std::string> want;
      for (const std::string& w : c.warnings) want.push_back("QUIREL.CFG " + w);
      // Comparing the whole list also catches a warning too many, which matters for the rows that
      // expect none, such as blank lines at the end of the file.
      EXPECT_EQ(warnings, want) << "case: " << c.name;
      EXPECT_EQ(env.open_count(), 0u) << "case: " << c.name;
    }
  }
}

}  // namespace
}  // namespace quirel

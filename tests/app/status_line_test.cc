// The status line on a terminal (row 13, padded, bell first for errors) and
// as plain lines for logs.
#include "app/status_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_env.h"
#include "text/visible_bytes.h"

namespace quirel {
namespace {

using testing::visible;

// The status line holds a pointer to the Env, not a copy, so the Env must outlive it. Nothing
// counts as shown at the start, so the first message cannot be taken for a repeat.
TEST(StatusLine, TakesTheModeFromTheConsole) {
  for (bool terminal : {false, true}) {
    testing::MemoryEnv env;
    env.terminal = terminal;
    StatusLine status = make_status_line(&env);
    EXPECT_EQ(status.env, &env);
    EXPECT_EQ(status.terminal, terminal);
    EXPECT_FALSE(status.shown.has_value());
  }
}

struct Shown {
  const char* name;
  std::vector<Message> messages;
  std::string terminal_out;  // on a terminal, standard output
  std::string line_out;      // as plain lines, standard output
  std::string line_err;      // as plain lines, standard error
};

// `width` is the whole length in bytes and must not be less than the text's, as the unsigned
// subtraction would wrap round to a huge count.
std::string padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// Stays above the constants that use it: within one file they are initialised in the order they
// are defined.
const std::string at_row_13 = "<move 13,1>";
const std::string config_on_screen = at_row_13 + padded("Processing Configuration Information", 54);
// The bell is one of the 53 bytes but takes no column, so 52 columns are written.
const std::string error_on_screen = at_row_13 + padded("\aUnable to Read QUIREL.CFG File", 53);
const std::string copying_on_screen = at_row_13 + padded("Copying Remaining Articles to Newspaper", 56);
// Eight letters and 46 spaces: the padding wipes out what a longer message, such as the 39 letters
// of the copying one, left on the row.
const std::string done_on_screen = at_row_13 + padded("All Done", 54);

TEST(StatusLine, WritesEachMessageAsItsModeAsks) {
  const Shown cases[] = {
      {"a message", {Message::processing_config}, config_on_screen, "Processing Configuration Information\n", ""},
      {"an error", {Message::unable_read_config}, error_on_screen, "", "Unable to Read QUIREL.CFG File\n"},
      {"the widest", {Message::copying_articles}, copying_on_screen, "Copying Remaining Articles to Newspaper\n", ""},
      {"the shortest", {Message::all_done}, done_on_screen, "All Done\n", ""},
      {"a repeated message is written once",
       {Message::copying_articles, Message::copying_articles, Message::copying_articles}, copying_on_screen,
       "Copying Remaining Articles to Newspaper\n", ""},
      {"a message again after another",
       {Message::processing_config, Message::all_done, Message::processing_config},
       config_on_screen + done_on_screen + config_on_screen,
       "Processing Configuration Information\nAll Done\nProcessing Configuration Information\n", ""},
      {"messages and an error in turn", {Message::processing_config, Message::unable_read_config},
       config_on_screen + error_on_screen, "Processing Configuration Information\n", "Unable to Read QUIREL.CFG File\n"},
  };
  for (const Shown& c : cases) {
    for (bool terminal : {true, false}) {
      testing::MemoryEnv env;
      env.terminal = terminal;
      // A new Env and status line for each case and mode, as a message remembered from the case
      // before could swallow the first one of the next.
      StatusLine status = make_status_line(&env);
      for (Message m : c.messages) show_status(&status, m);
      if (terminal) {
        EXPECT_EQ(visible(env.out, 500), visible(c.terminal_out, 500)) << "case: " << c.name << " (terminal)";
        // On a terminal errors go to the status row on standard output like other messages; only
        // plain lines part the two streams.
        EXPECT_EQ(env.err, "") << "case: " << c.name << " (terminal)";
      } else {
        EXPECT_EQ(visible(env.out, 500), visible(c.line_out, 500)) << "case: " << c.name << " (lines)";
        EXPECT_EQ(visible(env.err, 500), visible(c.line_err, 500)) << "case: " << c.name << " (lines)";
      }
    }
  }
}

// The detail goes to row 14 on a terminal and after ": " in a plain line; an empty one adds
// neither the move nor the colon. Control bytes become one question mark each, so a newline in a
// file name cannot break the error into two lines.
TEST(StatusLine, AFailureShowsItsDetailBelowTheStatusLineOrAfterTheMessage) {
  struct Case {
    const char* name;
    std::string detail;
    std::string terminal_out;  // after the status line
    std::string line_err;
  } cases[] = {
      {"a file and its reason", "NOPE.TXT: No such file or directory", "<move 14,1>NOPE.TXT: No such file or directory",
       "Unable to Read New Article: NOPE.TXT: No such file or directory\n"},
      {"control bytes in a name", "A\x1B[2J\aB\n.TXT: gone", "<move 14,1>A?[2J?B?.TXT: gone",
       "Unable to Read New Article: A?[2J?B?.TXT: gone\n"},
      {"no detail", "", "", "Unable to Read New Article\n"},
  };
  const std::string status_on_screen = at_row_13 + padded("\aUnable to Read New Article", 53);
  for (const Case& c : cases) {
    for (bool terminal : {true, false}) {
      testing::MemoryEnv env;
      env.terminal = terminal;
      StatusLine status = make_status_line(&env);
      show_status(&status, Message::preparing_files);
      // Drops the output of the message before, so that what is compared below is the failure's
      // alone. That message is no error, so standard error needs no clearing.
      env.out.clear();
      show_failure(&status, Message::unable_read_article, c.detail);
      if (terminal) {
        EXPECT_EQ(visible(env.out, 500), visible(status_on_screen + c.terminal_out, 500)) << "case: " << c.name;
        EXPECT_EQ(env.err, "") << "case: " << c.name;
      } else {
        EXPECT_EQ(env.out, "") << "case: " << c.name;
        EXPECT_EQ(visible(env.err, 500), visible(c.line_err, 500)) << "case: " << c.name;
      }
    }
  }
}

// Shows the messages from the first up to pair_not_whole, errors included, on a console that is no
// terminal. One added after pair_not_whole is covered only once the bound moves.
TEST(StatusLine, PlainLinesCarryNoControlBytes) {
  testing::MemoryEnv env;
  StatusLine status = make_status_line(&env);
  for (int i = 0; i <= static_cast<int>(Message::pair_not_whole); ++i) show_status(&status, static_cast<Message>(i));
  for (const std::string* stream : {&env.out, &env.err}) {
    // The "<" stands for the in-memory console's own marks, such as "<move 13,1>", so a cursor
    // move is caught as well as a raw control byte.
    EXPECT_EQ(stream->find_first_of("\a\r\x1B\x0C<"), std::string::npos) << visible(*stream, 2000);
    for (std::size_t start = 0, end; start < stream->size(); start = end + 1) {
      end = stream->find('\n', start);
      // Has to end the test, not just note the failure: with no newline found, `end + 1` wraps to
      // 0 and the loop would start over without end.
      ASSERT_NE(end, std::string::npos) << "every message ends its line";
      EXPECT_NE(stream->at(end - 1), ' ') << "no padding: " << stream->substr(start, end - start);
    }
  }
}

}  // namespace
}  // namespace quirel

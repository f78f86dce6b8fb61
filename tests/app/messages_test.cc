// The status messages: texts, bells and the widths they are padded to.
#include "app/messages.h"

#include <gtest/gtest.h>

namespace quirel {
namespace {

// Holds each listed message to its exact wording, error flag and width. The rows are kept by hand:
// a message added to the enum without a row here passes this test unnoticed, and only the next one
// looks at it.
TEST(Messages, TextsBellsAndWidths) {
  struct Case {
    Message message;
    const char* text;
    // True for a message that sounds the bell, which takes one character of the width.
    bool error;
    // 53 in the error rows; 54 in the others, except copying_articles with 56.
    std::size_t width;
  };
  const Case cases[] = {
      {Message::processing_config, "Processing Configuration Information", false, 54},
      {Message::unable_read_config, "Unable to Read QUIREL.CFG File", true, 53},
      {Message::too_many_parameters, "Too Many Command Line Parameters", true, 53},
      {Message::preparing_files, "Preparing Files for Use", false, 54},
      {Message::unable_read_article, "Unable to Read New Article", true, 53},
      {Message::creating_headline, "Creating Headline for News Article", false, 54},
      {Message::adding_article, "Adding New Article to Existing Newspaper", false, 54},
      {Message::copying_articles, "Copying Remaining Articles to Newspaper", false, 56},
      {Message::deleting_renaming, "Deleting and Renaming Files", false, 54},
      {Message::all_done, "All Done", false, 54},
      {Message::unable_create_working, "Unable to Create Working Files", true, 53},
      {Message::unable_write_newspaper, "Unable to Write Newspaper Files", true, 53},
      {Message::unable_replace_newspaper, "Unable to Replace Newspaper Files", true, 53},
      {Message::unable_read_old, "Unable to Read Old Newspaper", true, 53},
      {Message::old_pair_incomplete, "Old Newspaper Pair Incomplete", true, 53},
      {Message::replacement_committed, "Replacement Committed, Next Run Will Complete It", true, 53},
      {Message::unable_read_marker, "Unable to Read QUIREL.CMT File", true, 53},
      {Message::unable_use_incoming, "Unable to Use Incoming Folder", true, 53},
      {Message::nothing_waiting, "No Articles Waiting, Nothing Refreshed", false, 54},
      {Message::posting_article, "Posting Waiting Article", false, 54},
      {Message::article_posted, "Article Moved to Posted Folder", false, 54},
      {Message::empty_article_waiting, "Empty Article Left Waiting", false, 54},
      {Message::refused_article_waiting, "Refused Article Left Waiting", true, 53},
      {Message::run_stopped, "Run Stopped on Request", true, 53},
      {Message::writing_web_files, "Writing Web Page and Feed", false, 54},
      {Message::unable_write_web, "Unable to Write Web Page or Feed", true, 53},
      {Message::clock_behind, "System Clock Is Behind the Newspaper", true, 53},
      {Message::pair_out_of_step, "Old Newspaper Pair Out of Step", true, 53},
      {Message::no_such_article, "No Such Article in the Newspaper", true, 53},
      {Message::pair_not_whole, "Neither Newspaper Is Whole", true, 53},
  };
  // The expected text is repeated in each failure, since the enum value alone would not tell which
  // row went wrong.
  for (const Case& c : cases) {
    MessageText m = message_text(c.message);
    EXPECT_EQ(m.text, c.text) << "message: " << c.text;
    EXPECT_EQ(m.error, c.error) << "message: " << c.text;
    EXPECT_EQ(m.width, c.width) << "message: " << c.text;
  }
}

TEST(Messages, EveryMessageFitsItsWidthOnOneLine) {
  // Walks the enum by number, so it relies on values that run from 0 without a gap and on
  // pair_not_whole being the last; a message placed after it would be skipped until this bound is
  // moved.
  for (int i = 0; i <= static_cast<int>(Message::pair_not_whole); ++i) {
    MessageText m = message_text(static_cast<Message>(i));
    EXPECT_FALSE(m.text.empty()) << "message " << i;
    // The bell of an error counts as one character: "Replacement Committed, Next Run Will Complete
    // It" has 48, so 49 of its 53 are used.
    EXPECT_LE(m.text.size() + (m.error ? 1 : 0), m.width) << "message: " << m.text;
    // A control character would count in size() without filling a column, and a line end would
    // break the one-line display. The bell is therefore kept out of the text and told by the error
    // flag.
    EXPECT_EQ(m.text.find_first_of("\a\r\n\x1B"), std::string_view::npos) << "message: " << m.text;
    if (m.error) {
      // Only errors share one width, so the others are held just to the fit above.
      EXPECT_EQ(m.width, 53u) << "message: " << m.text;
    }
  }
}

}  // namespace
}  // namespace quirel

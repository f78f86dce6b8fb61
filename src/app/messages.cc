/*
 * Gives the fixed text of a message together with a flag and a number, all from one switch, so
 * that a wording is changed in a single place. It keeps no state, and the answer depends on the
 * argument alone.
 */
#include "app/messages.h"

namespace quirel {

// The message table. A switch without a default, so that a message added to
// the enumeration without its row here is a compile error, whatever the
// warning options of the build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
MessageText message_text(Message message) {
  switch (message) {
    // In these rows the number follows the flag: 53 where the flag is true and 54 where it is
    // false, with copying_articles as the one exception. A new row should be checked against its
    // neighbours for both.
    case Message::processing_config: return {"Processing Configuration Information", false, 54};
    case Message::unable_read_config: return {"Unable to Read QUIREL.CFG File", true, 53};
    // The words for UsageError::too_many_parameters, which leaves the command line's own message
    // empty.
    case Message::too_many_parameters: return {"Too Many Command Line Parameters", true, 53};
    case Message::preparing_files: return {"Preparing Files for Use", false, 54};
    case Message::unable_read_article: return {"Unable to Read New Article", true, 53};
    case Message::creating_headline: return {"Creating Headline for News Article", false, 54};
    case Message::adding_article: return {"Adding New Article to Existing Newspaper", false, 54};
    // The only row with 56, so it must not be evened out with the others unnoticed.
    case Message::copying_articles: return {"Copying Remaining Articles to Newspaper", false, 56};
    case Message::deleting_renaming: return {"Deleting and Renaming Files", false, 54};
    case Message::all_done: return {"All Done", false, 54};
    case Message::unable_create_working: return {"Unable to Create Working Files", true, 53};
    case Message::unable_write_newspaper: return {"Unable to Write Newspaper Files", true, 53};
    case Message::unable_replace_newspaper: return {"Unable to Replace Newspaper Files", true, 53};
    case Message::unable_read_old: return {"Unable to Read Old Newspaper", true, 53};
    case Message::old_pair_incomplete: return {"Old Newspaper Pair Incomplete", true, 53};
    case Message::waiting_for_other_run: return {"Waiting for Another QUIREL Run to Finish", false, 54};
    case Message::completing_replacement: return {"Completing Interrupted Newspaper Replacement", false, 54};
    // Belongs to the state that the usage text lists as exit status 3: the article is posted
    // already and must not be posted again.
    case Message::replacement_committed: return {"Replacement Committed, Next Run Will Complete It", true, 53};
    case Message::unable_read_marker: return {"Unable to Read QUIREL.CMT File", true, 53};
    case Message::unable_use_incoming: return {"Unable to Use Incoming Folder", true, 53};
    case Message::nothing_waiting: return {"No Articles Waiting, Nothing Refreshed", false, 54};
    case Message::posting_article: return {"Posting Waiting Article", false, 54};
    case Message::article_posted: return {"Article Moved to Posted Folder", false, 54};
    // Flag false, unlike the refused article in the next row. That fits the usage text, where a
    // refused article makes the exit status 1 and an empty one is just left waiting.
    case Message::empty_article_waiting: return {"Empty Article Left Waiting", false, 54};
    case Message::refused_article_waiting: return {"Refused Article Left Waiting", true, 53};
    case Message::article_still_written: return {"Article Still Being Written", false, 54};
    case Message::run_stopped: return {"Run Stopped on Request", true, 53};
    case Message::writing_web_files: return {"Writing Web Page and Feed", false, 54};
    case Message::unable_write_web: return {"Unable to Write Web Page or Feed", true, 53};
    case Message::clock_behind: return {"System Clock Is Behind the Newspaper", true, 53};
    case Message::pair_out_of_step: return {"Old Newspaper Pair Out of Step", true, 53};
    case Message::no_such_article: return {"No Such Article in the Newspaper", true, 53};
    case Message::pair_not_whole: return {"Neither Newspaper Is Whole", true, 53};
  }
  // Reached only by a value outside the enumeration, such as one made by a cast. Without this
  // return such a call would run off the end of the function, which is undefined behaviour.
  return {"", false, 0};  // not a Message
}
#pragma GCC diagnostic pop

}  // namespace quirel

// The status messages of a run: their texts and the width each is padded to
// on the screen. An error message begins with the bell on the screen and goes
// to standard error otherwise.
#pragma once

#include <cstddef>
#include <string_view>

namespace quirel {

enum class Message {
  processing_config,
  unable_read_config,
  too_many_parameters,
  preparing_files,
  unable_read_article,
  creating_headline,
  adding_article,
  copying_articles,
  deleting_renaming,
  all_done,
  unable_create_working,
  unable_write_newspaper,
  unable_replace_newspaper,
  unable_read_old,
  old_pair_incomplete,
  waiting_for_other_run,
  completing_replacement,
  replacement_committed,
  unable_read_marker,
  unable_use_incoming,
  nothing_waiting,
  posting_article,
  article_posted,
  empty_article_waiting,
  refused_article_waiting,
  article_still_written,
  run_stopped,
  writing_web_files,
  unable_write_web,
  clock_behind,
  pair_out_of_step,
  no_such_article,
  pair_not_whole,
};

struct MessageText {
  std::string_view text;  // without the bell
  bool error;             // the bell sounds before it; standard error off the screen
  std::size_t width;      // the padded width on the screen, the bell counted
};

// The row of `message` in the message table. Every message has exactly one
// row: the build stops at a message without one.
MessageText message_text(Message message);

}  // namespace quirel

// Opening and closing the five streams of a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/messages.h"
#include "config/news_config.h"
#include "pair/working_files.h"
#include "platform/file.h"

namespace quirel {

// Puts, for each newspaper path of `config`, the path its symbolic links lead
// to, so that the newspaper is read, staged and replaced where it is and the
// link stays a link. On failure returns the path and the reason.
Status follow_newspaper_links(Env* env, NewsConfig* config);

// `detail`, the file and reason of a failure met with the newspapers of
// `resolved` (as follow_newspaper_links gave them), with each newspaper named
// as `configured` writes it, never by the target of its link.
std::string as_configured(std::string_view detail, const NewsConfig& configured, const NewsConfig& resolved);

// Reads the article open as `file` as a text stream: first through once to
// tell its encoding, then again from its first byte, converted to code page
// 437 from UTF-8 or UTF-16. A file that is no text in a known form is
// refused. On failure returns the reason. `file` stays the caller's and must
// outlive the stream.
Status read_article(const File* file, std::unique_ptr<TextReader>* stream);

// Opens the article at `path` and reads it as read_article does; the stream
// keeps the file. On failure returns the reason, with nothing left open.
Status open_article(Env* env, const std::string& path, std::unique_ptr<TextReader>* stream);

// Opens the article (when `article_path` is given) and the old newspapers,
// then creates the working copies anew. An old newspaper that does not exist
// is absent; one that exists but cannot be opened, or one of the pair
// without the other, is an error, and so is a working copy that cannot be
// created or a configured path that would collide with a working copy. On
// failure returns the file and the reason, with the message to show in
// *message and everything that was opened still open. An article already
// open (`held_article`, from the incoming folder) is read from that handle,
// which stays its caller's.
Status open_working_files(Env* env, const NewsConfig& config, const std::optional<std::string>& article_path,
                          WorkingFiles* files, Message* message, const File* held_article = nullptr);

// The first checks of a run, before it touches a file: a newspaper that is
// one of the run's own files, or both newspapers one file, would be
// overwritten by the run itself. On failure returns the path and why, with
// the message to show in *message.
Status check_newspapers(Env* env, const NewsConfig& config, Message* message);

// Opens the old newspapers as a run reads them. One that does not exist is
// absent; one that exists but is no file to read (a directory, a device, a
// FIFO) or cannot be opened, or one of the pair without the other, is an
// error: the file and the reason, with the message to show in *message and
// what was opened still open.
Status open_old_newspapers(Env* env, const NewsConfig& config, WorkingFiles* files, Message* message);

// Flushes, syncs and closes both working copies. Fails, with the working
// copy's name and the reason, when anything written did not reach the disk.
Status finish_working_copies(WorkingFiles* files);

// Closes every file that is still open: the readers go, the working copies'
// streams stay, closed, so that the caller can tell which this run made.
void close_working_files(WorkingFiles* files);

}  // namespace quirel

// The five streams of one run, each keeping its file open until it goes,
// and how a run opens and closes them. Each is open or absent (null).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/text_reader.h"
#include "io/text_writer.h"
#include "newspaper/page_streams.h"
#include "platform/env.h"
#include "platform/file.h"

namespace quirel {

struct WorkingFiles {
  std::unique_ptr<TextReader> article;     // the new article (from a pipe: its spool); absent without an argument
  std::unique_ptr<TextWriter> new_plain;   // TEMP.BBS
  std::unique_ptr<TextWriter> new_colour;  // TEMP.CLR
  std::unique_ptr<TextReader> old_plain;   // the plain newspaper; absent on a first run
  std::unique_ptr<TextReader> old_colour;  // the colour newspaper; absent on a first run
  // The old newspapers' sizes as they were opened, 0 for one absent: the
  // working copies are given room for about as much.
  std::uint64_t old_plain_size = 0, old_colour_size = 0;

  // The streams, for the newspaper code.
  PageStreams streams() const {
    return {article.get(), new_plain.get(), new_colour.get(), old_plain.get(), old_colour.get()};
  }
};

// Reads the article open as `file` as a text stream: first through once to
// tell its encoding, then again from its first byte, converted to code page
// 437 from UTF-8 or UTF-16. A file that is no text in a known form is
// refused. On failure returns the reason. `file` stays the caller's and must
// outlive the stream.
Status read_article(const File* file, std::unique_ptr<TextReader>* stream);

// Opens the article at `path` and reads it as read_article does; the stream
// keeps the file. On failure returns the reason, with nothing left open.
Status open_article(Env* env, const std::string& path, std::unique_ptr<TextReader>* stream);

// Removes whatever stands at a working file's name (a copy an earlier run
// left, or a link to anything, a newspaper included), so that it is never
// written through. Comes before the old newspapers are opened: on some
// systems (wine) a name stays until every handle of its file is closed, and
// a leftover may be a second name of a newspaper. On failure returns the
// name and the reason.
Status clear_working_names(Env* env);

// Opens the new article at `path` into files->article, from `held` when the
// caller holds it open already (it stays the caller's). One from a pipe is
// spooled to a file first. On failure returns the file and the reason.
Status open_new_article(Env* env, const std::string& path, const File* held, WorkingFiles* files);

// Opens the old newspaper at `path` as a run reads it, its size in *size.
// Not found when it does not exist, which is no error; a FIFO or pipe is
// refused. On failure returns the path and the reason, with nothing left
// open.
Status open_old_newspaper(Env* env, const std::string& path, std::unique_ptr<TextReader>* stream,
                          std::uint64_t* size);

// Creates both working copies anew, each with room set aside for its old
// newspaper and a new article. On failure returns the working copy's name
// and the reason, with what was created still open.
Status create_working_copies(Env* env, WorkingFiles* files);

// Flushes, syncs and closes both working copies. On failure (anything
// written did not reach the disk) returns the working copy's name and the
// reason.
Status finish_working_copies(WorkingFiles* files);

// Closes every file that is still open: the readers go, the working copies'
// streams stay, closed, so that the caller can tell which this run made.
void close_working_files(WorkingFiles* files);

}  // namespace quirel

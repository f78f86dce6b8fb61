// The five streams of one run, each keeping its file open until it goes.
// Each is open or absent (null).
#pragma once

#include <memory>

#include "io/text_reader.h"
#include "io/text_writer.h"
#include "newspaper/page_streams.h"
#include "platform/env.h"

namespace quirel {

struct WorkingFiles {
  std::unique_ptr<TextReader> article;     // the new article (from a pipe: its spool); absent without an argument
  std::unique_ptr<TextWriter> new_plain;   // TEMP.BBS
  std::unique_ptr<TextWriter> new_colour;  // TEMP.CLR
  std::unique_ptr<TextReader> old_plain;   // the plain newspaper; absent on a first run
  std::unique_ptr<TextReader> old_colour;  // the colour newspaper; absent on a first run

  // The streams, for the newspaper code.
  PageStreams streams() const {
    return {article.get(), new_plain.get(), new_colour.get(), old_plain.get(), old_colour.get()};
  }
};

}  // namespace quirel

// The streams the newspaper is written from and to in one run. Each is open
// or absent (null); the caller opens, owns and closes them.
#pragma once

#include "io/text_reader.h"
#include "io/text_writer.h"

namespace quirel {

struct PageStreams {
  TextReader* article = nullptr;     // the new article; absent for a refresh
  TextWriter* new_plain = nullptr;   // the new plain newspaper
  TextWriter* new_colour = nullptr;  // the new colour newspaper
  TextReader* old_plain = nullptr;   // the plain newspaper; absent on a first run
  TextReader* old_colour = nullptr;  // the colour newspaper; absent on a first run
};

}  // namespace quirel

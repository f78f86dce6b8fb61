// The streams of one run in memory, for the newspaper writers and the
// carry-over: an article and the old newspapers read from byte sources that
// may read short or fail, the two new newspapers written to strings, a
// clock that stands still and a record of the steps reported.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "io/byte_doubles.h"
#include "io/text_reader.h"
#include "io/text_writer.h"
#include "newspaper/page_streams.h"
#include "newspaper/progress.h"

namespace quirel::testing {

// Code page 437 bytes from a text written with the glyphs the newspapers
// show (the box characters and the title's arrow) and "ESC" for the byte
// 0x1B.
inline std::string cp437(std::string_view text) {
  static const std::pair<std::string_view, char> glyphs[] = {
      {"ESC", '\x1B'}, {"\u2554", '\xC9'}, {"\u2557", '\xBB'}, {"\u255A", '\xC8'}, {"\u255D", '\xBC'},
      {"\u2550", '\xCD'}, {"\u2563", '\xB9'}, {"\u2560", '\xCC'}, {"\u00BB", '\xAF'},
  };
  std::string out;
  while (!text.empty()) {
    bool glyph = false;
    for (const auto& [shown, byte] : glyphs) {
      if (text.starts_with(shown)) {
        out.push_back(byte);
        text.remove_prefix(shown.size());
        glyph = true;
        break;
      }
    }
    if (glyph) continue;
    EXPECT_LT(static_cast<unsigned char>(text.front()), 0x80) << "no code page 437 byte for: " << text;
    out.push_back(text.front());
    text.remove_prefix(1);
  }
  return out;
}

// How a file's reads go: at most `most` bytes each (0: all asked for), and
// all failing once `good` of them have succeeded (negative: none fails).
struct Reads {
  std::size_t most = 0;
  int good = -1;
};

struct PairFixture {
  LocalTime now{1991, 6, 1, 15, 45};
  std::vector<Step> steps;  // as the newspaper code reported them
  std::string new_plain_bytes, new_colour_bytes;
  std::unique_ptr<ByteSink> new_plain_sink = std::make_unique<StringSink>(&new_plain_bytes);
  std::unique_ptr<ByteSink> new_colour_sink = std::make_unique<StringSink>(&new_colour_bytes);
  std::unique_ptr<TextWriter> new_plain = std::make_unique<TextWriter>(new_plain_sink.get());
  std::unique_ptr<TextWriter> new_colour = std::make_unique<TextWriter>(new_colour_sink.get());
  // The sources behind the readers, for what they were asked.
  std::unique_ptr<FailingSource> article_source, old_plain_source, old_colour_source;
  std::unique_ptr<TextReader> article_reader, old_plain, old_colour;

  Clock clock() {
    return [this] { return now; };
  }
  Progress progress() {
    return [this](Step step) { steps.push_back(step); };
  }
  PageStreams streams() const {
    return {article_reader.get(), new_plain.get(), new_colour.get(), old_plain.get(), old_colour.get()};
  }

  // The article holds these bytes.
  void article(std::string bytes, Reads reads = {}) {
    article_source = std::make_unique<FailingSource>(std::move(bytes), reads.most, reads.good);
    article_reader = std::make_unique<TextReader>(article_source.get());
  }

  // The old newspapers hold these bytes.
  void old_pair(std::string plain, std::string colour, Reads plain_reads = {}, Reads colour_reads = {}) {
    old_plain_source = std::make_unique<FailingSource>(std::move(plain), plain_reads.most, plain_reads.good);
    old_colour_source = std::make_unique<FailingSource>(std::move(colour), colour_reads.most, colour_reads.good);
    old_plain = std::make_unique<TextReader>(old_plain_source.get());
    old_colour = std::make_unique<TextReader>(old_colour_source.get());
  }

  // The new newspapers take only `room` bytes each before their writes fail,
  // as on a full disk.
  void full_disk(std::size_t room) {
    new_plain_sink = std::make_unique<FailingSink>(&new_plain_bytes, room);
    new_colour_sink = std::make_unique<FailingSink>(&new_colour_bytes, room);
    new_plain = std::make_unique<TextWriter>(new_plain_sink.get());
    new_colour = std::make_unique<TextWriter>(new_colour_sink.get());
  }

  // What the new newspapers hold once flushed.
  std::string plain() {
    EXPECT_TRUE(new_plain->flush().ok());
    return new_plain_bytes;
  }
  std::string colour() {
    EXPECT_TRUE(new_colour->flush().ok());
    return new_colour_bytes;
  }
};

}  // namespace quirel::testing

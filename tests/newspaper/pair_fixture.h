// The streams of one run over a MemoryEnv, for the newspaper writers and the
// carry-over: an article, the two working copies and the old newspapers, each
// opened only when the test asks for it.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/status_line.h"
#include "pair/own_files.h"
#include "pair/working_files.h"
#include "platform/file_stream.h"
#include "platform/memory_env.h"

namespace quirel::testing {

// A MemoryEnv whose reads can hand out fewer bytes than asked, and fail for
// a file after a number of good reads.
class FaultyEnv : public MemoryEnv {
 public:
  std::size_t read_limit = 0;                // most bytes one read gives; 0: all asked for
  std::map<std::string, int> good_reads;     // by path: reads that succeed before all fail

  Status open_read(const std::string& path, FileId* file) override {
    Status status = MemoryEnv::open_read(path, file);
    if (status.ok()) paths_[*file] = path;
    return status;
  }
  Status read(FileId file, char* buffer, std::size_t size, std::size_t* got) override {
    auto it = good_reads.find(paths_[file]);
    if (it != good_reads.end() && it->second-- <= 0) return Status::failed(it->first + ": input/output error");
    return MemoryEnv::read(file, buffer, read_limit ? std::min(size, read_limit) : size, got);
  }

 private:
  std::map<FileId, std::string> paths_;
};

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

struct PairFixture {
  FaultyEnv env;
  WorkingFiles files;
  StatusLine status{&env, false, std::nullopt};
  // The clock and the progress a run hands the newspaper code: the Env's
  // clock, and the status line.
  Clock clock() {
    return [this] { return env.now(); };
  }
  Progress progress() {
    return [this](Step step) { show_step(&status, step); };
  }

  PairFixture() {
    File plain, colour;
    EXPECT_TRUE(File::create(&env, working_plain_name, &plain).ok());
    EXPECT_TRUE(File::create(&env, working_colour_name, &colour).ok());
    files.new_plain = std::make_unique<TextWriter>(std::make_unique<FileSink>(std::move(plain)));
    files.new_colour = std::make_unique<TextWriter>(std::make_unique<FileSink>(std::move(colour)));
  }

  // The article, with these bytes on disk.
  void article(const std::string& bytes, bool unreadable = false) {
    env.files["ARTICLE.TXT"] = bytes;
    if (unreadable) env.unreadable.insert("ARTICLE.TXT");
    File file;
    EXPECT_TRUE(File::open_read(&env, "ARTICLE.TXT", &file).ok());
    files.article = std::make_unique<TextReader>(std::make_unique<FileSource>(std::move(file)));
  }

  // The old newspapers, with these bytes on disk.
  void old_pair(const std::string& plain, const std::string& colour) {
    env.files["NEWS.BBS"] = plain;
    env.files["NEWS.CLR"] = colour;
    File plain_file, colour_file;
    EXPECT_TRUE(File::open_read(&env, "NEWS.BBS", &plain_file).ok());
    EXPECT_TRUE(File::open_read(&env, "NEWS.CLR", &colour_file).ok());
    files.old_plain = std::make_unique<TextReader>(std::make_unique<FileSource>(std::move(plain_file)));
    files.old_colour = std::make_unique<TextReader>(std::make_unique<FileSource>(std::move(colour_file)));
  }

  // What the working copies hold once flushed.
  std::string plain() {
    EXPECT_TRUE(files.new_plain->flush().ok());
    return env.files[working_plain_name];
  }
  std::string colour() {
    EXPECT_TRUE(files.new_colour->flush().ok());
    return env.files[working_colour_name];
  }
};

}  // namespace quirel::testing

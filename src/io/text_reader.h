// Reading bytes as a text stream: CR LF comes out as one line end (0x0A), a
// CR that no LF follows stays in the text, and a Ctrl-Z byte (0x1A) ends the
// stream. The bytes are read in blocks; no line is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_stream.h"
#include "io/line_ends.h"

namespace quirel {

class TextWriter;

// Turns the raw bytes of a file into the bytes that the text stream then
// decodes (CR LF and Ctrl-Z apply to what it gives). The bytes come in blocks
// as they are read; a character split between two blocks is the
// conversion's to keep until the next one.
class ByteConversion {
 public:
  virtual ~ByteConversion() = default;
  // Appends the conversion of the next raw bytes to *out.
  virtual void convert(std::string_view raw, std::string* out) = 0;
  // Appends what is still held at the end of the file to *out.
  virtual void finish(std::string* out) = 0;
};

class TextReader {
 public:
  // Reads `source`, which must outlive the reader.
  explicit TextReader(ByteSource* source);
  // Reads `source` with every block of it passed through `conversion` first.
  TextReader(ByteSource* source, std::unique_ptr<ByteConversion> conversion);
  // Reads `source`, which the reader keeps, perhaps through `conversion`.
  explicit TextReader(std::unique_ptr<ByteSource> source);
  TextReader(std::unique_ptr<ByteSource> source, std::unique_ptr<ByteConversion> conversion);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  // What it reads, for a caller that takes the bytes raw while the stream
  // has read none of them.
  ByteSource* source() const { return source_; }

  // True once a read has tried to take a character beyond the last one. A
  // read that stops after a line end has not met the end, even when nothing
  // follows it.
  bool at_end() const { return at_end_; }
  // True once reading the file has failed; the stream then yields nothing
  // more, and does not count as at its end.
  bool failed() const { return !error_.ok(); }
  const Status& error() const { return error_; }

  // The next character, or -1 when there is none (end or failure).
  int get() {
    if (end_ - pos_ < 2) return get_near_end();
    char c = buffer_[pos_++];
    if (c == '\r' && buffer_[pos_] == '\n') c = buffer_[pos_++];
    return static_cast<unsigned char>(c);
  }

  // A file is read two blocks at a time, each read up to the next edge of
  // such a piece of the file: half the reads, and half the runs of lines the
  // carry-over goes through, for 64 KiB more memory.
  static constexpr std::size_t read_block = 2 * block_size;
  // The first read of a file ends at the edge of its first block: a run
  // that stops near the top of a large newspaper (all below it expired)
  // reads no more of it than of a small one.
  static constexpr std::size_t first_read = block_size;

  // The longest line start that start_line() shows.
  static constexpr std::size_t line_start_limit = 1024;

  // Begins the next line. False when the stream yields no character at all.
  // Otherwise *start shows the line's first characters without its line end:
  // the whole line when it is shorter than line_start_limit, else at least
  // that many. Nothing is consumed; finish the line with copy_line or
  // skip_line before reading on.
  bool start_line(std::string_view* start);
  // Writes the rest of the current line and a line end to `out`, and
  // consumes the line end.
  void copy_line(TextWriter* out);
  // Consumes the rest of the current line with its line end.
  void skip_line();
  // Reads one whole line, without its line end, into *line. False when the
  // stream yields no character at all; *line is then left as it was.
  bool read_line(std::string* line);

  // The next lines as they are already read, in one piece with their line
  // ends: up to `most` of them, each ending in CR LF. *count is how many; a
  // line that ends in a LF alone, or whose end is not read yet, ends the
  // piece. Every `mark` byte on those lines is noted in *marks (emptied
  // first) when given, so that a caller finds the lines worth a look without
  // going through the piece again. Reads nothing and consumes nothing; take
  // the piece, or a start of it that ends at a line end, with skip_read().
  // Call it at the start of a line.
  std::string_view read_ahead_lines(std::size_t most, char mark, std::vector<MarkedByte>* marks,
                                    std::size_t* count) const;
  // Consumes `bytes` bytes of a piece that read_ahead_lines() showed.
  void skip_read(std::size_t bytes) {
    pos_ += bytes;
    line_end_ = 0;
  }

 private:
  // Appends the next block after the unread bytes. False when no more bytes
  // come (the file, or the stream at a Ctrl-Z, is done; or reading failed).
  bool fill();
  // How much the next read takes: what the buffer has room for, up to the
  // end of the file's block the reading is in.
  std::size_t read_size() const;
  // fill(), and when it gives nothing and nothing is left unread, the
  // stream is at its end.
  bool more();
  // The first LF from pos_ on in what is read, or null.
  const char* next_lf() const;
  // get() with fewer than two bytes unread: a CR may still meet its LF.
  int get_near_end();
  // Reads the next block through conversion_ to end_; *got is 0 at the
  // end of the file.
  Status read_converted(std::size_t* got);
  // Walks the current line, handing each piece of it to `piece`.
  template <typename Piece>
  void walk_line(Piece piece);

  std::unique_ptr<ByteSource> owned_source_;  // when given to keep
  ByteSource* source_;
  std::unique_ptr<ByteConversion> conversion_;
  std::vector<char> raw_;        // a block as read, before conversion_
  std::string converted_;        // and after it
  bool conversion_done_ = false;  // conversion_->finish() was called
  // Room beyond that for the start of a line kept from the last read, so
  // that every read can still end at the edge of a read block in the file.
  static constexpr std::size_t read_spare = 4096;
  std::vector<char> buffer_;
  std::uint64_t file_offset_ = 0;  // bytes read from source_ (without conversion_)
  // The bytes from pos_ to end_ are the file's as read (through
  // conversion_), up to a Ctrl-Z; a CR LF among them is one line end, which
  // is decoded as the characters are delivered.
  std::size_t pos_ = 0;          // next byte to deliver
  std::size_t end_ = 0;          // end of the bytes read
  std::size_t line_end_ = 0;     // past the current line's LF, when start_line saw it
  std::size_t first_lf_ = 0;     // the first LF the bytes read hold, or end_; no LF is before it
  bool file_done_ = false;       // no more bytes come from the file
  bool at_end_ = false;
  Status error_;
};

}  // namespace quirel

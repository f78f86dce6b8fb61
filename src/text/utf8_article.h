// Articles saved in UTF-8 or UTF-16. An article whose bytes up to its first
// Ctrl-Z are valid UTF-8 and hold at least one multi-byte character (a
// leading byte-order mark counts), or that begins with the byte-order mark of
// UTF-16 (as Notepad saves "Unicode"), is converted to code page 437 as it is
// read, so that the headline cut and the line lengths count code page 437
// characters. One with NUL bytes in most of its lines is no text in a form
// QUIREL knows and is refused. Any other article, plain ASCII or not valid
// UTF-8, is read byte for byte.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "io/byte_stream.h"
#include "io/text_reader.h"

namespace quirel {

// Decodes UTF-8 one byte at a time. A sequence is valid when it is the
// shortest form of a code point up to U+10FFFF that is not a surrogate.
class Utf8Decoder {
 public:
  enum class Step { more, character, invalid };
  // Takes the next byte. `character`: *c is complete. `invalid`: the bytes
  // held so far do not form a character; when `byte` did not belong to them
  // (*retry), it begins anew and is to be fed again.
  Step feed(unsigned char byte, char32_t* c, bool* retry);
  // True while a sequence has begun and is not complete.
  bool pending() const { return need_ > 0; }
  void reset() { need_ = 0; }

 private:
  int need_ = 0;  // continuation bytes still to come
  char32_t code_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next byte
};

// Calls take(c) with each character of the UTF-8 `text` in turn: a byte
// that begins no character, and a character cut off at the end, come as
// U+FFFD.
template <typename Take>
void for_each_character(std::string_view text, Take take) {
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    bool retry = false;
    const Utf8Decoder::Step step = decoder.feed(static_cast<unsigned char>(text[i]), &c, &retry);
    if (!retry) ++i;
    if (step == Utf8Decoder::Step::character)
      take(c);
    else if (step == Utf8Decoder::Step::invalid || i == text.size())
      take(U'\uFFFD');
  }
}

// Tells, block by block, whether an article's bytes are UTF-8 as defined
// above. Memory does not grow with the article.
class Utf8Check {
 public:
  // Takes the next bytes; everything from a Ctrl-Z on is ignored.
  void feed(std::string_view bytes);
  // True when the bytes fed form a UTF-8 article.
  bool is_utf8() const;
  // True once further bytes cannot change the answer.
  bool decided() const { return invalid_ || stopped_; }

 private:
  Utf8Decoder decoder_;
  bool invalid_ = false;
  bool multi_byte_ = false;
  bool stopped_ = false;  // a Ctrl-Z was met
};

// The conversion of a UTF-8 article to code page 437 (cp437::append_character
// for each character, so a byte-order mark goes). A byte that belongs to no
// valid sequence becomes "?".
class Utf8ToCp437 : public ByteConversion {
 public:
  void convert(std::string_view raw, std::string* out) override;
  void finish(std::string* out) override;

 private:
  Utf8Decoder decoder_;
};

// The conversion of a UTF-16 article (its byte-order mark, which goes,
// included) to code page 437, as for UTF-8. A surrogate without its pair
// becomes "?", and so does an odd last byte.
class Utf16ToCp437 : public ByteConversion {
 public:
  explicit Utf16ToCp437(bool big_endian) : big_endian_(big_endian) {}
  void convert(std::string_view raw, std::string* out) override;
  void finish(std::string* out) override;

 private:
  bool big_endian_;
  bool have_byte_ = false;
  unsigned char byte_ = 0;  // the first byte of a unit split between blocks
  char32_t high_ = 0;       // a high surrogate waiting for its low one
};

// How an article's bytes are to be read.
enum class ArticleEncoding {
  bytes,     // code page 437 (or anything else), byte for byte
  utf8,
  utf16le,   // begins FF FE
  utf16be,   // begins FE FF
  not_text,  // NUL bytes in most lines: refused
};

// The conversion an article in `encoding` is read through; none for bytes.
std::unique_ptr<ByteConversion> article_conversion(ArticleEncoding encoding);

// Tells, block by block, whether bytes hold NUL bytes in most of their
// lines (counted at LF, a last unended line included).
class NulLines {
 public:
  void feed(std::string_view bytes);
  bool most() const;

 private:
  long lines_ = 0, with_nul_ = 0;
  bool in_line_ = false, nul_ = false;
};

// Reads `source` to its end (UTF-16 is told by its first bytes) and sets
// *encoding. Returns the failure of a read, or ok.
Status check_article_encoding(ByteSource* source, ArticleEncoding* encoding);

}  // namespace quirel

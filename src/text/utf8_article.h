// Articles saved in UTF-8. An article whose bytes up to its first Ctrl-Z are
// valid UTF-8 and hold at least one multi-byte character (a leading
// byte-order mark counts) is converted to code page 437 as it is read, so
// that the headline cut and the line lengths count code page 437
// characters. Any other article, plain ASCII or not valid UTF-8, is read
// byte for byte.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/text_reader.h"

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

// Reads `source` (through Utf8Check) until the answer is known, and sets
// *utf8 to whether its bytes form a UTF-8 article. Returns the failure of a
// read, or ok.
Status check_utf8_article(ByteSource* source, bool* utf8);

}  // namespace quirel

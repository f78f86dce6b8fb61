#include "text/utf8_article.h"

#include "text/cp437.h"

namespace quirel {

Utf8Decoder::Step Utf8Decoder::feed(unsigned char byte, char32_t* c, bool* retry) {
  *retry = false;
  if (need_ == 0) {
    low_ = 0x80;
    high_ = 0xBF;
    if (byte < 0x80) {
      *c = byte;
      return Step::character;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      need_ = 1;
      code_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      need_ = 2;
      code_ = byte & 0x0F;
      if (byte == 0xE0) low_ = 0xA0;  // no overlong form
      if (byte == 0xED) high_ = 0x9F;  // no surrogate
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      need_ = 3;
      code_ = byte & 0x07;
      if (byte == 0xF0) low_ = 0x90;  // no overlong form
      if (byte == 0xF4) high_ = 0x8F;  // nothing beyond U+10FFFF
    } else {
      return Step::invalid;
    }
    return Step::more;
  }
  if (byte < low_ || byte > high_) {
    need_ = 0;
    *retry = true;
    return Step::invalid;
  }
  low_ = 0x80;
  high_ = 0xBF;
  code_ = (code_ << 6) | (byte & 0x3F);
  if (--need_ > 0) return Step::more;
  *c = code_;
  return Step::character;
}

void Utf8Check::feed(std::string_view bytes) {
  for (char ch : bytes) {
    if (stopped_ || invalid_) return;
    if (static_cast<unsigned char>(ch) < 0x80 && ch != ctrl_z && !decoder_.pending()) continue;
    if (ch == ctrl_z && !decoder_.pending()) {
      stopped_ = true;
      return;
    }
    char32_t c;
    bool retry;
    switch (decoder_.feed(static_cast<unsigned char>(ch), &c, &retry)) {
      case Utf8Decoder::Step::more:
        break;
      case Utf8Decoder::Step::character:
        if (c >= 0x80) multi_byte_ = true;
        break;
      case Utf8Decoder::Step::invalid:
        invalid_ = true;
        break;
    }
  }
}

bool Utf8Check::is_utf8() const { return !invalid_ && !decoder_.pending() && multi_byte_; }

void Utf8ToCp437::convert(std::string_view raw, std::string* out) {
  for (std::size_t i = 0; i < raw.size();) {
    if (!decoder_.pending() && static_cast<unsigned char>(raw[i]) < 0x80) {
      std::size_t run = i + 1;
      while (run < raw.size() && static_cast<unsigned char>(raw[run]) < 0x80) ++run;
      out->append(raw.substr(i, run - i));
      i = run;
      continue;
    }
    char32_t c;
    bool retry;
    switch (decoder_.feed(static_cast<unsigned char>(raw[i]), &c, &retry)) {
      case Utf8Decoder::Step::more:
        break;
      case Utf8Decoder::Step::character:
        cp437::append_character(c, out);
        break;
      case Utf8Decoder::Step::invalid:
        out->push_back('?');
        if (retry) continue;
        break;
    }
    ++i;
  }
}

void Utf8ToCp437::finish(std::string* out) {
  if (!decoder_.pending()) return;
  decoder_.reset();
  out->push_back('?');
}

Status check_utf8_article(ByteSource* source, bool* utf8) {
  Utf8Check check;
  Status status = read_blocks(source, [&check](std::string_view block) {
    check.feed(block);
    return !check.decided();
  });
  *utf8 = status.ok() && check.is_utf8();
  return status;
}

}  // namespace quirel

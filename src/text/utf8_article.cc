/*
 * Decides how an article's bytes are to be read, and converts UTF-8 and UTF-16 to code page 437.
 * check_article_encoding feeds the blocks to a Utf8Check and a NulLines, and article_conversion
 * turns such a verdict into a converter. A block may end inside a character, so decoder, checks
 * and converters carry their state from call to call, and finish accounts for what is left
 * incomplete at the end.
 */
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
    // 0xC0 and 0xC1 could begin nothing but overlong forms, so they fall through to invalid.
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
    // Dropping the sequence first lets the same byte start afresh: E2 41 gives invalid with
    // *retry, then 'A'. With need_ at 0 the second feed cannot ask for a retry, so callers do not
    // loop.
    need_ = 0;
    *retry = true;
    return Step::invalid;
  }
  // The narrowed range after E0, ED, F0 or F4 holds for the second byte alone.
  low_ = 0x80;
  high_ = 0xBF;
  // E2 82 AC builds 0x2, 0x82 and then 0x20AC.
  code_ = (code_ << 6) | (byte & 0x3F);
  if (--need_ > 0) return Step::more;
  *c = code_;
  return Step::character;
}

void Utf8Check::feed(std::string_view bytes) {
  for (char ch : bytes) {
    if (stopped_ || invalid_) return;
    if (static_cast<unsigned char>(ch) < 0x80 && ch != ctrl_z && !decoder_.pending()) continue;
    // Inside a sequence a Ctrl-Z goes to the decoder instead, which finds the sequence broken.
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
        // Leaves i where it is, so the byte that broke the sequence is decoded again on its own.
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

void Utf16ToCp437::convert(std::string_view raw, std::string* out) {
  for (char ch : raw) {
    if (!have_byte_) {
      byte_ = static_cast<unsigned char>(ch);
      have_byte_ = true;
      continue;
    }
    have_byte_ = false;
    unsigned char second = static_cast<unsigned char>(ch);
    char32_t unit = big_endian_ ? (char32_t{byte_} << 8 | second) : (char32_t{second} << 8 | byte_);
    if (high_ != 0) {
      char32_t high = high_;
      high_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp437::append_character(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
        continue;
      }
      // The waiting surrogate is given up, but the present unit is still handled below and may
      // itself be a high one.
      out->push_back('?');
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
      high_ = unit;
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
      out->push_back('?');
    else
      cp437::append_character(unit, out);
  }
}

void Utf16ToCp437::finish(std::string* out) {
  // A waiting surrogate and an odd byte together give a single "?".
  if (high_ != 0 || have_byte_) out->push_back('?');
  high_ = 0;
  have_byte_ = false;
}

std::unique_ptr<ByteConversion> article_conversion(ArticleEncoding encoding) {
  switch (encoding) {
    case ArticleEncoding::utf8: return std::make_unique<Utf8ToCp437>();
    case ArticleEncoding::utf16le: return std::make_unique<Utf16ToCp437>(false);
    case ArticleEncoding::utf16be: return std::make_unique<Utf16ToCp437>(true);
    case ArticleEncoding::bytes:
    case ArticleEncoding::not_text: break;
  }
  return nullptr;
}

void NulLines::feed(std::string_view bytes) {
  for (char ch : bytes) {
    if (ch == '\n') {
      ++lines_;
      if (nul_) ++with_nul_;
      in_line_ = nul_ = false;
      continue;
    }
    in_line_ = true;
    if (ch == '\0') nul_ = true;
  }
}

bool NulLines::most() const {
  long lines = lines_ + (in_line_ ? 1 : 0);
  long with_nul = with_nul_ + (in_line_ && nul_ ? 1 : 0);
  // Exactly half is not most: one line of two gives 2 > 2, false. No lines at all give false too.
  return with_nul * 2 > lines;
}

Status check_article_encoding(ByteSource* source, ArticleEncoding* encoding) {
  Utf8Check utf8;
  NulLines nul;
  std::string start;  // the first two bytes, for a UTF-16 byte-order mark
  bool utf16 = false;
  Status status = read_blocks(source, [&](std::string_view block) {
    if (start.size() < 2) {
      // The first block may hold a single byte, so the mark is gathered across blocks.
      start.append(block.substr(0, 2 - start.size()));
      if (start == "\xFF\xFE" || start == "\xFE\xFF") {
        utf16 = true;
        return false;
      }
    }
    utf8.feed(block);
    nul.feed(block);
    return true;
  });
  // The mark is judged before the NUL count, since ASCII characters in UTF-16 each carry a NUL
  // byte and would get the article refused.
  if (utf16)
    *encoding = start[0] == '\xFF' ? ArticleEncoding::utf16le : ArticleEncoding::utf16be;
  else if (nul.most())
    *encoding = ArticleEncoding::not_text;
  else
    *encoding = utf8.is_utf8() ? ArticleEncoding::utf8 : ArticleEncoding::bytes;
  return status;
}

}  // namespace quirel

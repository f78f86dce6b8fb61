// The newspaper as an Atom feed (RFC 4287), for callers who follow the
// board's news in a feed reader.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "io/local_time.h"
#include "io/text_reader.h"
#include "newspaper/article_head.h"
#include "newspaper/preview_conversion.h"

namespace quirel {

// The offset of the board's local time from UTC at a local time, in minutes
// east of UTC.
using UtcOffset = std::function<int(const LocalTime&)>;

// Turns the bytes of the plain newspaper into the feed, block by block; an
// article is never held whole. The feed (UTF-8, escaped as the page is) has
// `title` (default_page_title when empty) as its title and author, and one
// entry per article, newest first as in the newspaper:
// - its title the headline, its `updated` the date and time of its box with
//   the UTC offset in force then (a box whose date or time cannot be read
//   takes the one of the entry above it), its `id` the urn of ArticleNames,
//   and its content, as text, the article's lines as the preview shows them,
//   without the empty lines at its end, nor the end mark (a last line of
//   only ►);
// - with `site` (the address of the page on the web site) a link to the
//   article's anchor there.
// The feed's own `updated` is the newest entry's and its `id` a name-based
// UUID of `site`, or without one of the title, so both stay the same until
// the newspaper changes. A feed without entries is dated 1980-01-01, the
// earliest date a box can have.
class AtomConversion : public ByteConversion {
 public:
  AtomConversion(std::string_view title, std::string_view site, UtcOffset offset);
  void convert(std::string_view bytes, std::string* out) override;
  void finish(std::string* out) override;

 private:
  void take(std::string_view shown, std::string* out);
  void line(std::string_view text, std::string* out);
  void body(std::string_view text, std::string* out);
  void body_line_end();
  void open_entry(const ArticleHead& head, std::string* out);
  void close_entry(std::string* out);
  void write_head(const std::string& updated, std::string* out);

  std::string title_;
  std::string site_;
  UtcOffset offset_;
  PreviewConversion preview_;
  ArticleNames names_;
  std::string shown_;
  std::string line_;            // the current line, as far as it has come
  bool line_flushed_ = false;   // part of the current line went into the content already
  bool top_held_ = false;       // the previous line may be a box top
  std::string top_;
  bool bottom_next_ = false;    // the next line may be the bottom of a box
  bool head_written_ = false;
  bool in_entry_ = false;
  bool content_started_ = false;
  int line_ends_owed_ = 0;      // line ends of the content not written yet
  std::string updated_;         // the last entry's
  bool mark_held_ = false;      // the previous line was only ►: text, unless it was the last
};

}  // namespace quirel

// An article's head as the page and the feed read it back from a newspaper:
// its headline and its box's date and time, and the names that point at it
// (the anchor of its box in the page, the id of its feed entry). The same
// article gets the same names in both newspapers and in every run.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "io/local_time.h"

namespace quirel {

struct ArticleHead {
  std::string headline;             // as the page shows it, in UTF-8
  std::string stamp_text;           // the box's date and time as written: "12-22-26 4:15 AM"
  std::optional<LocalTime> stamp;   // the same, when both can be read
};

// The head of the article whose box begins with the line `top`, followed by
// the line `middle`; both are lines as the preview shows them (UTF-8 glyphs,
// without colour sequences or line end). None when `top` is no box top line
// (six blanks, ╔, rules, ╗, two blanks, "Date: ") or `middle` is not the
// headline line of that box.
std::optional<ArticleHead> read_article_head(std::string_view top, std::string_view middle);

// True when `line` (as above) may be the start of a box top line: what it
// holds so far does not rule it out. For a reader that holds back only the
// lines that may begin a box.
bool may_be_box_top(std::string_view line);

// True when the whole line `line` begins as a box top line does (six blanks
// and ╔): one to hold until the next line shows whether it begins an
// article.
bool begins_box_top(std::string_view line);

// The "urn:uuid:" of the name-based UUID of `name` in QUIREL's own
// namespace: the same name always gives the same one.
std::string name_urn(std::string_view name);

// Names the articles of one newspaper, read from the top.
class ArticleNames {
 public:
  struct Names {
    // For the id of its box in the page: "news-" then the date and time
    // (2026-12-22-0415) and the headline's letters and digits in lowercase,
    // joined by '-'. Only ASCII letters, digits and '-'.
    std::string anchor;
    // The "urn:uuid:" of a name-based UUID made from the date and time and
    // the headline.
    std::string urn;
  };
  // The names of the next article down. Two articles with the same date,
  // time and headline get names of their own: the lower one's get a number,
  // counted from the top, so that expiry at the bottom changes no name.
  Names next(const ArticleHead& head);

 private:
  std::set<std::string> anchors_;
  std::map<std::string, int> seen_;
};

}  // namespace quirel

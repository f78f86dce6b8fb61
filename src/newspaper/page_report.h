// What a run made of the newspaper, gathered as it writes, for the summary
// a logged run ends with. Nothing is read for it beyond what the run reads
// anyway.
#pragma once

#include <string>

namespace quirel {

struct PageReport {
  bool new_article = false;        // a new article went on top
  std::string headline;            // its headline as its box holds it (code page 437)
  int carried_articles = 0;        // box tops carried over from the old newspaper
  bool dropped = false;            // an expired article was dropped, with everything below it
  std::string first_dropped_date;  // the date of its box top, as written there
  std::string edited;              // what --withdraw or --correct did: "withdrawn: article 2, \"Party\""
};

}  // namespace quirel

/*
 * Puts the counts and texts of a PageReport into one line, in a fixed order, and returns it
 * without writing it anywhere.
 */
#include "app/run_summary.h"

#include "text/cp437.h"

namespace quirel {

std::string summary_line(const PageReport& report) {
  // The new article is not among the carried ones: 2 carried and a new one make 3.
  int articles = report.carried_articles + (report.new_article ? 1 : 0);
  std::string line = "Newspaper: " + std::to_string(articles) + (articles == 1 ? " article" : " articles");
  if (report.new_article) line += "; new on top: \"" + cp437::printable_utf8(report.headline) + "\"";
  if (report.dropped)
    line += "; dropped: the article of " + cp437::printable_utf8(report.first_dropped_date) + " and every older one";
  else
    line += "; none dropped";
  if (!report.edited.empty()) line += "; " + report.edited;
  return line;
}

}  // namespace quirel

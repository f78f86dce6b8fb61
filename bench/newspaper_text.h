// The newspaper pair as QUIREL writes it, rebuilt here for the benchmark's
// generator and checker: the title block, articles with their headline box,
// body and spacing lines, the end mark, the configuration and an article.
// Lines end in CR LF as on disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace quirel::bench {

// The configuration every benchmark pair is written for: clear screen off,
// end mark on, the colours of the bundled example, a year's articles kept.
inline constexpr int keep_days = 365;
inline constexpr bool end_mark_flag = true;
inline constexpr int box_colours[2] = {4, 3};
inline constexpr int headline_colours[2] = {1, 7};
inline constexpr int date_colours[2] = {0, 6};
inline constexpr int body_colours[2] = {2, 5};

inline constexpr std::string_view crlf = "\r\n";
inline constexpr std::string_view title_line = "-\xAF QUIREL Version 1.04";
inline constexpr std::string_view end_mark_prefix = "\x1B[40m\x1B[37m";
inline constexpr char end_mark = '\x10';
inline constexpr char rule = '\xCD';
inline constexpr std::size_t headline_limit = 35;

inline std::string config_text() {
  std::string text = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\n";
  text += end_mark_flag ? "Y\r\n" : "N\r\n";
  for (const int* pair : {box_colours, headline_colours, date_colours, body_colours})
    for (int i = 0; i < 2; ++i) text += std::to_string(pair[i]) + "\r\n";
  text += std::to_string(keep_days) + "\r\n";
  return text;
}

inline std::string colour_prefix(const int pair[2]) {
  return "\x1B[4" + std::to_string(pair[0]) + "m\x1B[3" + std::to_string(pair[1]) + "m";
}

inline std::string title_block() { return std::string(title_line) + "\r\n\r\n\r\n"; }

// The local date `days` days before today, as a box top's date stamp
// (month-day-two-digit-year, no leading zeros).
inline std::string date_stamp_days_ago(int days) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  using namespace std::chrono;
  sys_days today = year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                   day{static_cast<unsigned>(tm.tm_mday)};
  year_month_day date{today - std::chrono::days{days}};
  std::string y = std::to_string(static_cast<int>(date.year()));
  return std::to_string(static_cast<unsigned>(date.month())) + "-" +
         std::to_string(static_cast<unsigned>(date.day())) + "-" + y.substr(y.size() - 2);
}

// Twelve-hour time as in a box top: 3:45 PM, 12:05 AM.
inline std::string time_stamp(int hour, int minute) {
  int twelve = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
  std::string text = std::to_string(twelve) + ":" + char('0' + minute / 10) + char('0' + minute % 10);
  return text + (hour > 11 ? " PM" : " AM");
}

struct Article {
  std::string headline;           // at most 35 characters
  std::vector<std::string> body;  // non-empty lines
};

// A small deterministic generator, so that every run builds the same text.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }

 private:
  std::uint64_t state_;
};

// Words of a board's news, some with CP437 letters (0x82 is e acute).
inline constexpr std::string_view words[] = {
    "board", "sysop", "modem", "upload", "files", "meeting", "club", "door", "games", "echo", "mail",
    "caf\x82", "baud", "node", "night", "users", "new", "the", "of", "and", "to", "in", "for", "is",
    "on", "with", "net", "message", "area", "conference", "weekend", "library", "swap", "disks", "coffee"};

inline std::string words_up_to(Random* random, std::size_t length) {
  std::string text;
  for (;;) {
    std::string_view word = words[random->next() % std::size(words)];
    std::size_t grown = text.size() + (text.empty() ? 0 : 1) + word.size();
    if (grown > length) return text.empty() ? std::string(word.substr(0, length)) : text;
    if (!text.empty()) text += ' ';
    text += word;
  }
}

// An article of about 2 KB in the newspaper: a headline of 8 to 35
// characters and 22 to 30 body lines of 50 to 79 characters.
inline Article make_article(std::uint64_t seed) {
  Random random(seed);
  Article article;
  article.headline = words_up_to(&random, static_cast<std::size_t>(random.between(8, headline_limit)));
  int lines = random.between(22, 30);
  for (int i = 0; i < lines; ++i)
    article.body.push_back(words_up_to(&random, static_cast<std::size_t>(random.between(50, 79))));
  return article;
}

// The article file a sysop would give: headline, then the body with an empty
// line between paragraphs of six lines (the newspaper drops empty lines).
inline std::string article_file_text(const Article& article) {
  std::string text = article.headline + "\r\n";
  for (std::size_t i = 0; i < article.body.size(); ++i) {
    if (i > 0 && i % 6 == 0) text += "\r\n";
    text += article.body[i] + "\r\n";
  }
  return text;
}

// Appends one article, box top to second spacing line, to both newspapers.
// `date` and `time` are the stamps of its box top.
inline void append_article(const Article& article, std::string_view date, std::string_view time,
                           std::string* plain, std::string* colour) {
  const std::string box = colour_prefix(box_colours);
  const std::string body = colour_prefix(body_colours);
  const std::size_t length = article.headline.size();
  const std::string span(length + 2, rule);
  const std::string date_part = "  Date: " + std::string(date) + "  Time: " + std::string(time);

  const std::string top = "      \xC9" + span + "\xBB";
  *plain += top + date_part + "\r\n";
  *colour += box + top + colour_prefix(date_colours) + date_part + "\r\n";

  const std::string lead = std::string(6, rule) + "\xB9";
  const std::string tail = "\xCC" + std::string(1 + 67 - length, rule);
  *plain += lead + " " + article.headline + " " + tail + "\r\n";
  *colour += box + lead + colour_prefix(headline_colours) + " " + article.headline + " " + box + tail + "\r\n";

  const std::string bottom = "      \xC8" + span + "\xBC";
  *plain += bottom + "\r\n";
  *colour += box + bottom + "\r\n";

  for (const std::string& line : article.body) {
    *plain += line + "\r\n";
    *colour += body + line + "\r\n";
  }
  *plain += "\r\n\r\n";
  *colour += body + "\r\n\r\n";
}

inline void append_end_mark(std::string* plain, std::string* colour) {
  *plain += end_mark;
  *colour += std::string(end_mark_prefix) + end_mark;
}

}  // namespace quirel::bench

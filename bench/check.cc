// Checks what one quirel run left in a benchmark pair's working directory:
//   bench_check PRISTINE WORK ARTICLE|- LOG
// PRISTINE holds the old pair and its MANIFEST (bench_generate), WORK the new
// pair, ARTICLE the article given to the run (- for a run without one), LOG
// the run's standard output. Each new newspaper must be the title block, the
// new article (its box stamps of any date and time) and the old articles
// carried over byte for byte up to the first expired one, then the end mark;
// both must have the same number of lines; no working copy may be left; the
// status messages of line mode must come once each, not once a line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "newspaper_text.h"

namespace quirel::bench {
namespace {

constexpr char date_slot = '\x01';
constexpr char time_slot = '\x02';
// Line mode writes the banner and each status message once: fewer lines than
// this, where a message for every line pair would give thousands.
constexpr int most_log_lines = 24;

bool read_file(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

Article parse_article(const std::string& text) {
  Article article;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first)
      article.headline = line.substr(0, headline_limit);
    else if (!line.empty())
      article.body.push_back(line);
    first = false;
    start = end + 1;
  }
  return article;
}

std::size_t skip_while(const std::string& text, std::size_t at, std::string_view allowed) {
  while (at < text.size() && allowed.find(text[at]) != std::string_view::npos) ++at;
  return at;
}

// Matches `actual` from its start against `expected`, whose slots stand for
// a date stamp and a time stamp. Returns the offset after the match, or npos
// with the offset of the first difference in *where.
std::size_t match_front(const std::string& expected, const std::string& actual, std::size_t* where) {
  std::size_t at = 0;
  for (char c : expected) {
    if (c == date_slot || c == time_slot) {
      std::size_t end = skip_while(actual, at, c == date_slot ? "0123456789-" : "0123456789:");
      bool stamp = end > at;
      at = end;
      if (stamp && c == time_slot) {
        stamp = actual.compare(at, 3, " AM") == 0 || actual.compare(at, 3, " PM") == 0;
        at += 3;
      }
      if (!stamp) {
        *where = at;
        return std::string::npos;
      }
      continue;
    }
    if (at >= actual.size() || actual[at] != c) {
      *where = at;
      return std::string::npos;
    }
    ++at;
  }
  if (at > actual.size()) {
    *where = actual.size();
    return std::string::npos;
  }
  return at;
}

long count_lines(const std::string& bytes) {
  long lines = 0;
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  if (!bytes.empty() && !bytes.ends_with("\r\n")) ++lines;
  return lines;
}

struct Expected {
  std::string front;      // with stamp slots
  std::size_t carry_from;
  std::size_t carry_to;
  std::string tail;       // after the carried bytes
};

bool check_file(const std::string& name, const std::string& old_bytes, const std::string& new_bytes,
                const Expected& expected) {
  std::size_t where = 0;
  std::size_t at = match_front(expected.front, new_bytes, &where);
  if (at == std::string::npos) {
    std::fprintf(stderr, "bench_check: %s: front page differs at byte %zu\n", name.c_str(), where);
    return false;
  }
  std::size_t carried = expected.carry_to - expected.carry_from;
  if (new_bytes.size() != at + carried + expected.tail.size()) {
    std::fprintf(stderr, "bench_check: %s: %zu bytes, expected %zu\n", name.c_str(), new_bytes.size(),
                 at + carried + expected.tail.size());
    return false;
  }
  if (new_bytes.compare(at, carried, old_bytes, expected.carry_from, carried) != 0) {
    std::fprintf(stderr, "bench_check: %s: the carried-over articles differ from the old ones\n", name.c_str());
    return false;
  }
  if (new_bytes.compare(at + carried, std::string::npos, expected.tail) != 0) {
    std::fprintf(stderr, "bench_check: %s: wrong end\n", name.c_str());
    return false;
  }
  return true;
}

int check(const std::string& pristine, const std::string& work, const std::string& article_path,
          const std::string& log_path) {
  std::string manifest_text;
  if (!read_file(pristine + "/MANIFEST", &manifest_text)) {
    std::fprintf(stderr, "bench_check: no MANIFEST in %s\n", pristine.c_str());
    return 1;
  }
  std::map<std::string, std::size_t> manifest;
  std::istringstream fields(manifest_text);
  std::string key;
  std::size_t value;
  while (fields >> key >> value) manifest[key] = value;

  std::string plain_front = title_block(), colour_front = title_block();
  if (article_path != "-") {
    std::string article_text;
    if (!read_file(article_path, &article_text)) {
      std::fprintf(stderr, "bench_check: cannot read %s\n", article_path.c_str());
      return 1;
    }
    append_article(parse_article(article_text), std::string(1, date_slot), std::string(1, time_slot),
                   &plain_front, &colour_front);
  }

  bool ok = true;
  long lines[2] = {0, 0};
  const char* names[2] = {"NEWS.BBS", "NEWS.CLR"};
  for (int i = 0; i < 2; ++i) {
    std::string old_bytes, new_bytes;
    if (!read_file(pristine + "/" + names[i], &old_bytes) || !read_file(work + "/" + names[i], &new_bytes)) {
      std::fprintf(stderr, "bench_check: %s missing\n", names[i]);
      return 1;
    }
    Expected expected{i == 0 ? plain_front : colour_front, manifest["title_end"],
                      manifest[i == 0 ? "plain_cut" : "colour_cut"], ""};
    if (manifest["expired"]) {
      std::string plain_mark, colour_mark;
      append_end_mark(&plain_mark, &colour_mark);
      expected.tail = i == 0 ? plain_mark : colour_mark;
    } else if (expected.carry_to > expected.carry_from && old_bytes[expected.carry_to - 1] != '\n') {
      expected.tail = crlf;
    }
    ok = check_file(names[i], old_bytes, new_bytes, expected) && ok;
    lines[i] = count_lines(new_bytes);
  }
  if (lines[0] != lines[1]) {
    std::fprintf(stderr, "bench_check: %ld plain lines, %ld colour lines\n", lines[0], lines[1]);
    ok = false;
  }
  for (const char* left : {"TEMP.BBS", "TEMP.CLR"})
    if (exists(work + "/" + left)) {
      std::fprintf(stderr, "bench_check: working copy %s left\n", left);
      ok = false;
    }
  std::string log;
  if (!read_file(log_path, &log)) {
    std::fprintf(stderr, "bench_check: no log %s\n", log_path.c_str());
    return 1;
  }
  long log_lines = 0;
  for (char c : log) log_lines += c == '\n';
  if (log_lines > most_log_lines || !log.ends_with("All Done\n")) {
    std::fprintf(stderr, "bench_check: line mode wrote %ld lines, or did not end with All Done\n", log_lines);
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace quirel::bench

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_check PRISTINE WORK ARTICLE|- LOG\n");
    return 2;
  }
  return quirel::bench::check(argv[1], argv[2], argv[3], argv[4]);
}

// Writes the benchmark's inputs in QUIREL's own layout:
//   bench_generate config FILE     the configuration the pairs are written for
//   bench_generate article FILE    a new article of about 2 KB
//   bench_generate pair DIR ARTICLES [--long-line BYTES] [--kept COUNT]
//                       [--lines N --width W]
// A pair is DIR/NEWS.BBS and DIR/NEWS.CLR, newest article first, ending in
// the end mark, with DIR/MANIFEST telling the checker where the title block
// ends and where the first expired article begins. Dates are counted back
// from today: all articles lie within the days to keep, or with --kept only
// the first COUNT do and the others are older. --long-line puts one body line
// of BYTES characters into the middle article. --lines and --width give every
// article N body lines of about W characters (a screenful: 10 and 64)
// instead of 22 to 30 lines of 50 to 79.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "newspaper_text.h"

namespace quirel::bench {
namespace {

// The article seed of the new article, apart from those of the pairs.
constexpr std::uint64_t new_article_seed = 1'000'003;

bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

std::string long_line(std::size_t bytes) {
  Random random(7);
  std::string chunk;
  while (chunk.size() < 4096) chunk += words_up_to(&random, 70) + ' ';
  std::string line;
  line.reserve(bytes);
  while (line.size() < bytes) line.append(chunk, 0, std::min(chunk.size(), bytes - line.size()));
  return line;
}

// Days back of article `index`: spread over the days to keep, or with `kept`
// below `count`, past them from article `kept` on.
int age_of(long index, long count, long kept) {
  if (index < kept) return static_cast<int>(index * keep_days / count);
  return keep_days + 1 + static_cast<int>((index - kept) * 3650 / count);
}

// An article of `lines` body lines of `width` characters or a few less.
Article short_article(std::uint64_t seed, int lines, int width) {
  Random random(seed);
  Article article;
  article.headline = words_up_to(&random, static_cast<std::size_t>(random.between(8, headline_limit)));
  for (int i = 0; i < lines; ++i) article.body.push_back(words_up_to(&random, static_cast<std::size_t>(width)));
  return article;
}

int write_pair(const std::string& dir, long count, std::size_t long_bytes, long kept, int lines, int width) {
  std::FILE* plain_file = std::fopen((dir + "/NEWS.BBS").c_str(), "wb");
  std::FILE* colour_file = std::fopen((dir + "/NEWS.CLR").c_str(), "wb");
  if (!plain_file || !colour_file) {
    std::fprintf(stderr, "bench_generate: cannot create the pair in %s\n", dir.c_str());
    return 1;
  }
  std::string plain = title_block(), colour = title_block();
  const std::size_t title_end = plain.size();
  std::size_t plain_size = 0, colour_size = 0;
  std::size_t plain_cut = 0, colour_cut = 0;
  bool cut = false, ok = true;
  for (long i = 0; i < count; ++i) {
    if (i == kept) {
      plain_cut = plain_size + plain.size();
      colour_cut = colour_size + colour.size();
      cut = true;
    }
    Article article = lines > 0 ? short_article(static_cast<std::uint64_t>(i) + 1, lines, width)
                                : make_article(static_cast<std::uint64_t>(i) + 1);
    if (long_bytes > 0 && i == count / 2) article.body.insert(article.body.begin() + 2, long_line(long_bytes));
    Random clock(static_cast<std::uint64_t>(i) + 99);
    std::string date = date_stamp_days_ago(age_of(i, count, kept));
    append_article(article, date, time_stamp(clock.between(0, 23), clock.between(0, 59)), &plain, &colour);
    if (i + 1 == count) append_end_mark(&plain, &colour);
    ok = ok && std::fwrite(plain.data(), 1, plain.size(), plain_file) == plain.size();
    ok = ok && std::fwrite(colour.data(), 1, colour.size(), colour_file) == colour.size();
    plain_size += plain.size();
    colour_size += colour.size();
    plain.clear();
    colour.clear();
  }
  ok = std::fclose(plain_file) == 0 && ok;
  ok = std::fclose(colour_file) == 0 && ok;
  if (!cut) {
    plain_cut = plain_size;
    colour_cut = colour_size;
  }
  std::string manifest = "title_end " + std::to_string(title_end) + "\nplain_cut " + std::to_string(plain_cut) +
                         "\ncolour_cut " + std::to_string(colour_cut) + "\nexpired " + (cut ? "1" : "0") + "\n";
  ok = write_file(dir + "/MANIFEST", manifest) && ok;
  if (!ok) std::fprintf(stderr, "bench_generate: writing the pair in %s failed\n", dir.c_str());
  return ok ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: bench_generate config FILE | article FILE |"
               " pair DIR ARTICLES [--long-line BYTES] [--kept COUNT] [--lines N --width W]\n");
  return 2;
}

}  // namespace
}  // namespace quirel::bench

int main(int argc, char** argv) {
  using namespace quirel::bench;
  if (argc < 3) return usage();
  std::string what = argv[1];
  if (what == "config" && argc == 3) return write_file(argv[2], config_text()) ? 0 : 1;
  if (what == "article" && argc == 3)
    return write_file(argv[2], article_file_text(make_article(new_article_seed))) ? 0 : 1;
  if (what != "pair" || argc < 4) return usage();
  long count = std::atol(argv[3]);
  long kept = count;
  std::size_t long_bytes = 0;
  int lines = 0, width = 0;
  for (int i = 4; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--long-line")
      long_bytes = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--kept")
      kept = std::atol(argv[i + 1]);
    else if (option == "--lines")
      lines = std::atoi(argv[i + 1]);
    else if (option == "--width")
      width = std::atoi(argv[i + 1]);
    else
      return usage();
  }
  if (count < 1 || kept < 0 || (argc - 4) % 2 != 0 || lines < 0 || (lines > 0) != (width >= 10)) return usage();
  return write_pair(argv[2], count, long_bytes, kept, lines, width);
}

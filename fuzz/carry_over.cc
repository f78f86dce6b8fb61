// The carry-over on any two old newspapers, configuration and date: both
// new newspapers get the same number of lines; every line is the old line
// at the same place below the title block (or empty where that newspaper
// had ended); no article older than the days to keep is carried; the end
// mark comes only when configured.
// Input: configuration, old plain, old colour and three bytes of date, each
// part after a "\n--8<--\n".
#include "app/own_files.h"
#include "app/status_line.h"
#include "config/news_config.h"
#include "fuzz_support.h"
#include "newspaper/article_date.h"
#include "newspaper/carry_over.h"
#include "newspaper/layout.h"
#include "platform/memory_env.h"

using namespace quirel;

namespace {

// The old line at each place of the new one, as the title block is skipped.
void expect_carried(const std::vector<std::string>& written, const std::vector<std::string>& old, std::size_t skip) {
  for (std::size_t i = 0; i < written.size(); ++i) {
    std::string expected = skip + i < old.size() ? old[skip + i] : std::string();
    FUZZ_CHECK(written[i] == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = fuzz::parts_of(data, size, 4);
  testing::MemoryEnv env;
  env.files[config_file_name] = parts[0];
  env.files["NEWS.BBS"] = parts[1];
  env.files["NEWS.CLR"] = parts[2];
  std::string date = parts[3] + std::string(3, '\0');
  env.clock = LocalTime{1980 + static_cast<unsigned char>(date[0]) % 120, 1 + static_cast<unsigned char>(date[1]) % 12,
                        1 + static_cast<unsigned char>(date[2]) % 28, 12, 0};
  NewsConfig config;
  Status error;
  FUZZ_CHECK(read_config(&env, config_file_name, &config, &error));

  WorkingFiles files;
  FUZZ_CHECK(env.open_read("NEWS.BBS", &files.old_plain_file).ok());
  FUZZ_CHECK(env.open_read("NEWS.CLR", &files.old_colour_file).ok());
  files.old_plain = std::make_unique<TextReader>(&env, files.old_plain_file);
  files.old_colour = std::make_unique<TextReader>(&env, files.old_colour_file);
  FUZZ_CHECK(env.create("TEMP.BBS", &files.new_plain_file).ok());
  FUZZ_CHECK(env.create("TEMP.CLR", &files.new_colour_file).ok());
  files.new_plain = std::make_unique<TextWriter>(&env, files.new_plain_file);
  files.new_colour = std::make_unique<TextWriter>(&env, files.new_colour_file);
  StatusLine status = make_status_line(&env);
  FUZZ_CHECK(carry_over_articles(&files, config, &env, &status));
  FUZZ_CHECK(files.new_plain->flush().ok() && files.new_colour->flush().ok());

  std::string plain_rest, colour_rest;
  std::vector<std::string> plain = fuzz::written_lines(env.files["TEMP.BBS"], &plain_rest);
  std::vector<std::string> colour = fuzz::written_lines(env.files["TEMP.CLR"], &colour_rest);
  FUZZ_CHECK(plain.size() == colour.size());
  const std::string mark(1, layout::end_mark);
  if (!plain_rest.empty()) {
    FUZZ_CHECK(config.end_mark_flag);
    FUZZ_CHECK(plain_rest == mark);
    FUZZ_CHECK(colour_rest == std::string(layout::end_mark_prefix) + mark);
  } else {
    FUZZ_CHECK(colour_rest.empty());
  }

  std::vector<std::string> old_plain = fuzz::text_lines(parts[1]);
  std::vector<std::string> old_colour = fuzz::text_lines(parts[2]);
  std::size_t skip = 1 + layout::title_spacing_lines + (old_plain[0] == layout::plain_clear_screen ? 1 : 0);
  expect_carried(plain, old_plain, skip);
  expect_carried(colour, old_colour, skip);
  for (const std::string& line : plain)
    if (line.size() < TextReader::line_start_limit && is_box_top(line))
      FUZZ_CHECK(article_age(line, env.clock) <= config.keep_days);
  return 0;
}

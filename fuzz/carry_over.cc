// The carry-over on any two old newspapers, configuration and date: both
// new newspapers get the same number of lines; every line is the old line
// at the same place below the title block (or empty where that newspaper
// had ended); no article older than the days to keep is carried; the end
// mark comes only when configured. A pair out of step is refused instead.
// Input: configuration, old plain, old colour and three bytes of date, each
// part after a "\n--8<--\n".
#include "config/read_config.h"
#include "fuzz_support.h"
#include "io/byte_stream.h"
#include "newspaper/article_date.h"
#include "newspaper/carry_over.h"
#include "newspaper/layout.h"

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
  std::string date = parts[3] + std::string(3, '\0');
  const LocalTime today{1980 + static_cast<unsigned char>(date[0]) % 120, 1 + static_cast<unsigned char>(date[1]) % 12,
                        1 + static_cast<unsigned char>(date[2]) % 28, 12, 0};
  StringSource config_bytes(parts[0]);
  NewsConfig config;
  // A configuration that is refused runs nothing.
  if (!read_config(&config_bytes, "QUIREL.CFG", false, &config).ok()) return 0;

  StringSource old_plain_bytes(parts[1]), old_colour_bytes(parts[2]);
  std::string new_plain, new_colour;
  StringSink plain_sink(&new_plain), colour_sink(&new_colour);
  TextReader old_plain_in(&old_plain_bytes), old_colour_in(&old_colour_bytes);
  TextWriter plain_out(&plain_sink), colour_out(&colour_sink);
  const PageStreams files{nullptr, &plain_out, &colour_out, &old_plain_in, &old_colour_in};
  std::string out_of_step;
  FUZZ_CHECK(carry_over_articles(files, config, [&today] { return today; }, [](Step) {}, nullptr, nullptr, &out_of_step)
                 .ok());
  // A pair out of step is refused; what was written then counts for nothing.
  if (!out_of_step.empty()) return 0;
  FUZZ_CHECK(plain_out.flush().ok() && colour_out.flush().ok());

  std::string plain_rest, colour_rest;
  std::vector<std::string> plain = fuzz::written_lines(new_plain, &plain_rest);
  std::vector<std::string> colour = fuzz::written_lines(new_colour, &colour_rest);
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
      FUZZ_CHECK(article_age(line, today) <= config.keep_days);
  return 0;
}

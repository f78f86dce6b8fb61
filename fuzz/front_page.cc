// The front page on any article and configuration: both new newspapers get
// the same number of lines, each colour line is its plain line once the
// colour sequences are out, the title block and box have their shape, the
// headline at most 35 characters and every body line 1 to 79 and never a
// box top.
// Input: the configuration, "\n--8<--\n", the article.
#include "config/read_config.h"
#include "fuzz_support.h"
#include "io/byte_stream.h"
#include "newspaper/article_date.h"
#include "newspaper/front_page.h"
#include "newspaper/layout.h"

using namespace quirel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = fuzz::parts_of(data, size, 2);
  StringSource config_bytes(parts[0]);
  NewsConfig config;
  // A configuration that is refused runs nothing.
  if (!read_config(&config_bytes, "QUIREL.CFG", false, &config).ok()) return 0;

  StringSource article_bytes(parts[1]);
  std::string new_plain, new_colour;
  StringSink plain_sink(&new_plain), colour_sink(&new_colour);
  TextReader article(&article_bytes);
  TextWriter plain_out(&plain_sink), colour_out(&colour_sink);
  const PageStreams files{&article, &plain_out, &colour_out, nullptr, nullptr};
  const Clock clock = [] { return LocalTime{1991, 6, 1, 15, 45}; };
  FUZZ_CHECK(write_front_page(files, config, clock, [](Step) {}).ok());
  FUZZ_CHECK(plain_out.flush().ok() && colour_out.flush().ok());

  std::string plain_rest, colour_rest;
  std::vector<std::string> plain = fuzz::written_lines(new_plain, &plain_rest);
  std::vector<std::string> colour = fuzz::written_lines(new_colour, &colour_rest);
  FUZZ_CHECK(plain_rest.empty() && colour_rest.empty());
  FUZZ_CHECK(plain.size() == colour.size());

  std::size_t at = 0;
  if (config.clear_screen_flag) {
    FUZZ_CHECK(plain[0] == layout::plain_clear_screen && colour[0] == layout::colour_clear_screen);
    at = 1;
  }
  FUZZ_CHECK(plain.size() >= at + 3 + 3 + 2);
  FUZZ_CHECK(plain[at] == layout::title_line && plain[at + 1].empty() && plain[at + 2].empty());
  at += 3;
  FUZZ_CHECK(is_box_top(plain[at]));
  const std::string& middle = plain[at + 1];
  FUZZ_CHECK(middle.size() == 78);
  // The box top's rules span the headline and a blank either side; the
  // headline itself may hold any byte.
  const std::string& top = plain[at];
  std::size_t rules_end = top.find(layout::top_right, layout::box_indent + 1);
  std::size_t headline_length = rules_end - (layout::box_indent + 1) - 2;
  FUZZ_CHECK(headline_length <= layout::headline_limit);
  FUZZ_CHECK(middle[layout::middle_lead_rules] == layout::middle_left);
  FUZZ_CHECK(middle[layout::middle_lead_rules + 2 + headline_length + 1] == layout::middle_right);
  // No body line can pass for the start of an article in a later run.
  for (std::size_t i = at + 3; i + 2 < plain.size(); ++i)
    FUZZ_CHECK(!plain[i].empty() && plain[i].size() <= 79 && !is_box_top(plain[i]));
  FUZZ_CHECK(plain[plain.size() - 2].empty() && plain.back().empty());
  for (std::size_t i = at; i < plain.size(); ++i)
    FUZZ_CHECK(fuzz::without_sequences(plain[i]) == fuzz::without_sequences(colour[i]));
  return 0;
}

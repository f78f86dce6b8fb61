// The configuration reader on any bytes: it reads every file, each path is
// its whole line (no line end, nothing after a zero byte), the flags follow
// their lines and every colour stays within what a colour prefix may hold;
// its warnings change none of it.
#include "config/news_config.h"
#include "fuzz_support.h"

using namespace quirel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  StringSource source(bytes);
  NewsConfig config;
  Status error;
  FUZZ_CHECK(read_config(&source, false, &config, &error));

  std::vector<std::string> lines = fuzz::text_lines(bytes);
  // A piece after the last line end is a line only when it holds something.
  if (lines.back().empty()) lines.pop_back();
  auto line = [&](std::size_t i) {
    std::string text = i < lines.size() ? lines[i] : std::string();
    std::size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
  };
  FUZZ_CHECK(config.plain_path == line(0));
  FUZZ_CHECK(config.colour_path == line(1));
  FUZZ_CHECK(config.clear_screen_flag == (line(2) == "Y" || line(2) == "y"));
  FUZZ_CHECK(config.end_mark_flag == (line(3) == "Y" || line(3) == "y"));
  for (const ColourPair* pair : {&config.box, &config.headline, &config.date_line, &config.body}) {
    FUZZ_CHECK(pair->background <= default_colour);
    FUZZ_CHECK(pair->foreground <= default_colour);
  }
  if (lines.size() < 12) FUZZ_CHECK(config.body.foreground == default_colour);

  // Asking for the warnings reads the same settings, and every warning is one
  // line of text that names its line and carries no control byte.
  StringSource again(bytes);
  NewsConfig noted;
  std::vector<std::string> warnings;
  FUZZ_CHECK(read_config(&again, false, &noted, &error, &warnings));
  FUZZ_CHECK(noted.plain_path == config.plain_path && noted.colour_path == config.colour_path &&
             noted.keep_days == config.keep_days && noted.body.foreground == config.body.foreground);
  for (const std::string& warning : warnings) {
    FUZZ_CHECK(warning.starts_with("line "));
    for (char c : warning) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != '\x7F');
  }
  return 0;
}

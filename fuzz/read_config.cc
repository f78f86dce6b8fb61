// The configuration reader on any bytes: it refuses exactly the files in
// UTF-16, with an empty path or with a days line that holds no number, and
// reads every other file; each path is its whole line (no line end, nothing
// after a zero byte, a leading byte-order mark dropped), the flags follow
// their lines and every colour stays within what a colour prefix may hold;
// its warnings change none of it.
#include "config/read_config.h"
#include "fuzz_support.h"

using namespace quirel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  StringSource source(bytes);
  NewsConfig config;
  const Status error = read_config(&source, "QUIREL.CFG", false, &config);
  const bool read = error.ok();

  std::vector<std::string> lines = fuzz::text_lines(bytes);
  // A piece after the last line end is a line only when it holds something.
  if (lines.back().empty()) lines.pop_back();
  if (!lines.empty() && lines[0].starts_with("\xEF\xBB\xBF")) lines[0].erase(0, 3);
  const bool utf16 = !lines.empty() && (lines[0].starts_with("\xFF\xFE") || lines[0].starts_with("\xFE\xFF"));
  auto line = [&](std::size_t i) {
    std::string text = i < lines.size() ? lines[i] : std::string();
    std::size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
  };
  auto holds_number = [](const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
  };
  // Refused: UTF-16, an empty path, or a days line there without a number.
  const bool refused = utf16 || line(0).empty() || line(1).empty() || (lines.size() > 12 && !holds_number(line(12)));
  FUZZ_CHECK(read == !refused);
  if (!read) {
    FUZZ_CHECK(error.reason.starts_with("QUIREL.CFG "));
    FUZZ_CHECK(config.plain_path.empty() && config.keep_days == 0);
    return 0;
  }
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
  FUZZ_CHECK(read_config(&again, "QUIREL.CFG", false, &noted, &warnings).ok());
  FUZZ_CHECK(noted.plain_path == config.plain_path && noted.colour_path == config.colour_path &&
             noted.keep_days == config.keep_days && noted.body.foreground == config.body.foreground);
  for (const std::string& warning : warnings) {
    FUZZ_CHECK(warning.starts_with("line "));
    for (char c : warning) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != '\x7F');
  }
  return 0;
}

// The table of settings: each line of QUIREL.CFG sets its own field and is
// shown by --check as it was read.
#include "config/settings.h"

#include <gtest/gtest.h>

#include "config/read_config.h"
#include "io/byte_stream.h"

namespace quirel {
namespace {

TEST(Settings, EachLineSetsItsOwnFieldAndIsShownAsRead) {
  // Every line different, so that a setting wired to another's field shows.
  const char* lines[] = {"PLAIN.BBS", "COLOUR.CLR", "Y", "n", "0", "1", "2", "3", "4", "5", "6", "7", "21"};
  const char* shown[] = {"PLAIN.BBS", "COLOUR.CLR", "on", "off", "0", "1", "2", "3", "4", "5", "6", "7", "21"};
  static_assert(std::size(lines) == setting_count);
  std::string file;
  for (const char* line : lines) file += std::string(line) + "\r\n";
  StringSource source(file);
  NewsConfig config;
  Status read = read_config(&source, "QUIREL.CFG", false, &config);
  ASSERT_TRUE(read.ok()) << read.reason;
  EXPECT_EQ(config.plain_path, "PLAIN.BBS");
  EXPECT_EQ(config.colour_path, "COLOUR.CLR");
  EXPECT_TRUE(config.clear_screen_flag);
  EXPECT_FALSE(config.end_mark_flag);
  const ColourPair pairs[] = {config.box, config.headline, config.date_line, config.body};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pairs[p].background, 2 * p) << "pair " << p;
    EXPECT_EQ(pairs[p].foreground, 2 * p + 1) << "pair " << p;
  }
  EXPECT_EQ(config.keep_days, 21);
  for (int i = 0; i < setting_count; ++i)
    EXPECT_EQ(setting_value(settings[i], config), shown[i]) << "line " << settings[i].line << ", " << settings[i].name;
}

}  // namespace
}  // namespace quirel

// The commit marker as the next run reads it: only a marker that names two
// stages and their newspapers, and with a posted article its waiting and
// posted names, each on a whole line, is completed; anything else is
// damaged and stays for the sysop.
#include "pair/replacement.h"

#include <gtest/gtest.h>

#include "pair/own_files.h"
#include "platform/memory_env.h"

namespace quirel {
namespace {

TEST(Replacement, OnlyAWholeMarkerIsTakenForACommit) {
  const std::string pair = "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n";
  const std::string article = "incoming/A.TXT\r\nincoming/posted/A-19910601-1545.TXT\r\n";
  struct Case {
    const char* label;
    std::string marker;
    bool whole;
  } cases[] = {
      {"the pair alone", pair, true},
      {"the pair and a posted article", pair + article, true},
      {"line ends of one byte", "NEWS.BBS.quirel-new\nNEWS.BBS\nNEWS.CLR.quirel-new\nNEWS.CLR\n", true},
      {"empty", "", false},
      {"cut short in its last line", pair.substr(0, pair.size() - 2), false},
      {"cut short in the article's last line", pair + article.substr(0, article.size() - 2), false},
      {"three lines", "NEWS.BBS.quirel-new\r\nNEWS.BBS\r\nNEWS.CLR.quirel-new\r\n", false},
      {"the article's waiting name alone", pair + "incoming/A.TXT\r\n", false},
      {"an empty waiting name", pair + "\r\nincoming/posted/A-19910601-1545.TXT\r\n", false},
      {"an empty posted name", pair + "incoming/A.TXT\r\n\r\n", false},
      {"both article lines empty", pair + "\r\n\r\n", false},
      {"a line more", pair + article + "more\r\n", false},
      {"a stage that is not its newspaper's", "NEWS.BBS.quirel-new\r\nNEWS.CLR\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n",
       false},
      {"an empty newspaper", ".quirel-new\r\n\r\nNEWS.CLR.quirel-new\r\nNEWS.CLR\r\n", false},
  };
  for (const Case& c : cases) {
    testing::MemoryEnv env;
    env.files[commit_marker_name] = c.marker;
    Status status = check_commit_marker(&env);
    if (c.whole) {
      EXPECT_TRUE(status.ok()) << c.label << ": " << status.reason;
    } else {
      EXPECT_EQ(status.reason, "QUIREL.CMT: damaged (not two stages and their newspapers)") << c.label;
      Recovery recovery = Recovery::none;
      EXPECT_FALSE(complete_interrupted_replacement(&env, &recovery).ok()) << c.label;
      EXPECT_EQ(recovery, Recovery::unreadable_marker) << c.label;
      EXPECT_EQ(env.files[commit_marker_name], c.marker) << c.label << ": the marker was touched";
    }
  }
}

}  // namespace
}  // namespace quirel

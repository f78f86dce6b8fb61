// A failure met with a newspaper reached through its link is told with the
// newspaper's path as QUIREL.CFG writes it: only a whole path that is the
// link's target is named anew, never a stage beside it or a longer path.
#include <gtest/gtest.h>

#include "app/preflight.h"

namespace quirel {
namespace {

TEST(AsConfigured, NamesEachLinkedNewspaperAsConfigured) {
  NewsConfig configured, resolved;
  configured.plain_path = "NEWS.BBS";
  configured.colour_path = "NEWS.CLR";
  resolved.plain_path = "display/NEWS.BBS";
  resolved.colour_path = "/srv/display/NEWS.CLR";
  const std::pair<const char*, const char*> cases[] = {
      {"display/NEWS.BBS: Permission denied", "NEWS.BBS: Permission denied"},
      {"/srv/display/NEWS.CLR: No such file or directory, but display/NEWS.BBS exists",
       "NEWS.CLR: No such file or directory, but NEWS.BBS exists"},
      {"display/NEWS.BBS", "NEWS.BBS"},
      // A stage is a file of its own, and a longer path is another one.
      {"display/NEWS.BBS.quirel-new: No space left on device", "display/NEWS.BBS.quirel-new: No space left on device"},
      {"old/display/NEWS.BBS: Permission denied", "old/display/NEWS.BBS: Permission denied"},
      {"", ""},
  };
  for (auto [detail, named] : cases) EXPECT_EQ(as_configured(detail, configured, resolved), named) << detail;
  EXPECT_EQ(as_configured("NEWS.BBS: Permission denied", configured, configured), "NEWS.BBS: Permission denied");
}

}  // namespace
}  // namespace quirel

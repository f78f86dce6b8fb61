// quirel --check on what a failed run leaves behind without a commit
// marker: each working copy, the marker's temporary name and each
// newspaper's stage is named as a leftover, a warning and no failure.
#include <string>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

TEST(E2ECheckLeftovers, EachFileAFailedRunLeavesIsNamed) {
  for (const char* name : {"TEMP.BBS", "TEMP.CLR", "QUIREL.CM~", "NEWS.BBS.quirel-new", "NEWS.CLR.quirel-new"}) {
    Sandbox box;
    ConfigLines config;
    box.write("QUIREL.CFG", config.text());
    box.write("a.txt", "Headline\r\nA body line.\r\n");
    ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
    box.write(name, "left by a failed run");
    Result r = run_quirel(box.dir(), {"--check"});
    EXPECT_EQ(r.status, 2) << name << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("Leftover: " + std::string(name) + " from an earlier run that failed; the next run makes it anew\n"),
              std::string::npos)
        << name << "\n" << r.out;
    EXPECT_EQ(box.read(name), "left by a failed run") << name;
  }
}

}  // namespace
}  // namespace quirel::e2e

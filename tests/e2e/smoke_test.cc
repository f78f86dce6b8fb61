/*
 * Runs --version in a directory with no QUIREL.CFG, expecting success and no files left.
 */
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

TEST(E2ESmoke, VersionTouchesNoFile) {
  Sandbox box;
  Result r = run_quirel(box.dir(), {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "QUIREL - Version 1.04\n");
  // A leftover lock or working copy would fail this too.
  EXPECT_TRUE(box.names().empty());
}

}  // namespace
}  // namespace quirel::e2e

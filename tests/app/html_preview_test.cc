// --preview --html through the run driver: one page on standard output,
// its title escaped, nothing written and nothing left open.
#include <gtest/gtest.h>

#include "app/run.h"
#include "platform/memory_env.h"

namespace quirel {
namespace {

using testing::MemoryEnv;

// Runs the preview twice on one in-memory board, first in colour with a title given, then plain
// with the default title.
TEST(HtmlPreview, WritesOnePageAndTouchesNothing) {
  MemoryEnv env;
  env.files["QUIREL.CFG"] = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\nY\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";
  env.files["NEWS.CLR"] = "\x1B[42m\x1B[35mHi <there>\r\n";
  env.files["NEWS.BBS"] = "Plain\r\n";
  // Copied before the first run, so the comparison at the end covers both.
  const auto files = env.files;
  ASSERT_EQ(run({"--preview", "--html", "--title", "B&B"}, &env), 0);
  EXPECT_TRUE(env.out.starts_with("<!DOCTYPE html>\n")) << env.out;
  EXPECT_NE(env.out.find("<title>B&amp;B</title>"), std::string::npos) << env.out;
  // Colour codes become classes: 35 gives f5 (35 - 30) and 42 gives b2 (42 - 40).
  EXPECT_TRUE(env.out.ends_with("<pre>\n<span class=\"f5 b2\">Hi &lt;there&gt;</span>\n</pre>\n</main>\n</body>\n</html>\n"))
      << env.out;
  env.out.clear();
  ASSERT_EQ(run({"--preview", "--html", "--plain"}, &env), 0);
  EXPECT_NE(env.out.find("<title>Newspaper</title>"), std::string::npos) << env.out;
  EXPECT_NE(env.out.find("<pre>\nPlain\n</pre>"), std::string::npos) << env.out;
  EXPECT_EQ(env.err, "");
  EXPECT_EQ(env.files, files);
  // The log is not cleared between the runs; an entry of another kind, such as a remove, fails
  // here even if the files end up equal.
  for (const std::string& op : env.log) EXPECT_TRUE(op.starts_with("open ")) << op;
  EXPECT_EQ(env.open_count(), 0u);
}

}  // namespace
}  // namespace quirel

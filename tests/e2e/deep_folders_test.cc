// A newspaper pair in a folder deeper than the classic Windows path limit
// (260 characters): --check says of it what it says of a shallow pair. On
// Windows such paths are handed to the system in the \\?\ form; on Linux a
// path is bytes, and the same holds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// --check's line about each newspaper, from the newspaper's name on.
std::vector<std::string> place_lines(const std::string& out, const std::string& plain, const std::string& colour) {
  std::vector<std::string> found;
  for (const std::string& path : {plain, colour}) {
    std::size_t at = out.find(path + ": ");
    found.push_back(at == std::string::npos ? "(no line for " + path + ")"
                                            : out.substr(at + path.size(), out.find('\n', at) - at - path.size()));
  }
  return found;
}

TEST(E2EDeepFolders, CheckSaysOfADeepPairWhatItSaysOfAShallowOne) {
  Sandbox box;
  std::string deep;
  for (int i = 0; i < 6; ++i) {
    deep += (i ? "/" : "") + std::string("level") + std::to_string(i) + "_" + std::string(44, 'x');
    box.make_dir(deep);
  }
  box.make_dir("shallow");
  std::vector<std::string> places[2];
  for (int depth = 0; depth < 2; ++depth) {
    const std::string folder = depth ? deep : std::string("shallow");
    const std::string plain = binary_path(box.path(folder + "/NEWS.BBS"));
    const std::string colour = binary_path(box.path(folder + "/NEWS.CLR"));
    if (depth) {
      ASSERT_GE(plain.size(), 300u);
    }
    ConfigLines config;
    config.plain_path = plain;
    config.colour_path = colour;
    box.write("QUIREL.CFG", config.text());
    box.write("a.txt", "Deep meeting\r\nbody\r\n");
    Result posted = run_quirel(box.dir(), {"a.txt"});
    ASSERT_EQ(posted.status, 0) << folder << ": " << posted.err;
    Result check = run_quirel(box.dir(), {"--check"});
    EXPECT_EQ(check.status, 0) << folder << ": " << check.out << check.err;
    places[depth] = place_lines(check.out, plain, colour);
  }
  EXPECT_EQ(places[1], places[0]) << "--check says otherwise of the deep pair than of the shallow one";
  EXPECT_NE(places[0][0].find(": exists; on the working directory's volume: replaced by "), std::string::npos)
      << places[0][0];
}

}  // namespace
}  // namespace quirel::e2e

// quirel --recolour run by the built binary: after QUIREL.CFG's colours
// change, the colour newspaper is what a clean run with the new colours
// writes for the same articles, with the stamps it carried, each article's
// own sequences kept; the plain newspaper does not change.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/newspaper_matchers.h"

namespace quirel::e2e {
namespace {

// The same articles, oldest first; one holds sequences of its own.
const std::vector<std::string> articles = {"First\r\nBody \x1B[1mbold\x1B[0m one.\r\n",
                                           "Second\r\n\x1B[33mYellow\r\nline two\r\n"};

void post_all(Sandbox* box, const ConfigLines& config) {
  box->write("QUIREL.CFG", config.text());
  for (const std::string& article : articles) {
    box->write("a.txt", article);
    ASSERT_EQ(run_quirel(box->dir(), {"a.txt"}).status, 0);
  }
  std::remove(box->path("a.txt").c_str());
}

// `bytes` with the stamps of each box top replaced by those of `from`.
std::string with_stamps_of(const std::string& bytes, const std::string& from) {
  const std::vector<Box> mine = boxes_in(bytes), theirs = boxes_in(from);
  std::string out = bytes;
  std::size_t at = 0;
  for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
    at = out.find(mine[i].stamps, at);
    out.replace(at, mine[i].stamps.size(), theirs[i].stamps);
    at += theirs[i].stamps.size();
  }
  return out;
}

TEST(E2ERecolour, TheColourNewspaperIsWhatACleanRunWithTheNewColoursWrites) {
  ConfigLines old_colours;
  old_colours.end_mark = "Y";
  Sandbox box;
  post_all(&box, old_colours);
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");

  ConfigLines new_colours = old_colours;
  for (std::string& c : new_colours.colours) c = std::to_string((std::stoi(c) + 3) % 8);
  box.write("QUIREL.CFG", new_colours.text());
  Result r = run_quirel(box.dir(), {"--recolour"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Newspaper: 2 articles; none dropped; recoloured\nAll Done\n"), std::string::npos) << r.out;

  // A clean run's pair with the new colours, refreshed once as the
  // recolour was, with the stamps the old pair carries.
  Sandbox clean;
  post_all(&clean, new_colours);
  ASSERT_EQ(run_quirel(clean.dir(), {}).status, 0);
  EXPECT_EQ(box.read("NEWS.CLR"), with_stamps_of(clean.read("NEWS.CLR"), colour));
  EXPECT_EQ(box.read("NEWS.BBS"), with_stamps_of(clean.read("NEWS.BBS"), plain));
  EXPECT_NE(box.read("NEWS.CLR").substr(0, 300), colour.substr(0, 300));
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
  Result check = run_quirel(box.dir(), {"--check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  // Recoloured once more with the same colours, it is a refresh.
  ASSERT_EQ(run_quirel(box.dir(), {"--recolour"}).status, 0);
  ASSERT_EQ(run_quirel(clean.dir(), {}).status, 0);
  EXPECT_EQ(box.read("NEWS.CLR"), with_stamps_of(clean.read("NEWS.CLR"), colour));
}

TEST(E2ERecolour, APairOutOfStepOrMoreArgumentsChangeNothing) {
  ConfigLines config;
  Sandbox box;
  post_all(&box, config);
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  EXPECT_EQ(run_quirel(box.dir(), {"--recolour", "a.txt"}).status, 1);
  box.write("NEWS.CLR", colour.substr(0, colour.size() / 2));
  Result r = run_quirel(box.dir(), {"--recolour"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("Old Newspaper Pair Out of Step: ")) << r.err;
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), colour.substr(0, colour.size() / 2));
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
}

}  // namespace
}  // namespace quirel::e2e

// quirel --repair run by the built binary: a pair of three articles with
// one newspaper cut short, missing or edited is made whole again, byte for
// byte as the clean runs wrote it, and --check then finds it in step; what
// the replaced newspaper held that the rebuilt one lacks is kept beside it.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// Posts three articles with real runs and keeps the bytes of the resulting pair, so that each test
// can damage one or both newspapers, run --repair and compare with what was saved. The pair is
// read only after the third post, and a.txt is removed first because some tests list every name in
// the folder. Tests damage the files in the box and leave plain and colour as they are, since
// expectations are taken from them.
class E2ERepair : public ::testing::Test {
 protected:
  void SetUp() override {
    box.write("QUIREL.CFG", config.text());
    for (std::string h : {"First", "Second", "Third"}) {
      box.write("a.txt", h + "\r\nBody of " + h + ", \x1B[1mbold\x1B[0m.\r\n");
      ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
    }
    std::remove(box.path("a.txt").c_str());
    plain = box.read("NEWS.BBS");
    colour = box.read("NEWS.CLR");
  }

  // Bytes are compared as well as asking --check, because two newspapers can agree with each other
  // and still differ from what SetUp saved.
  void expect_clean_and_in_step() {
    EXPECT_EQ(box.read("NEWS.BBS"), plain);
    EXPECT_EQ(box.read("NEWS.CLR"), colour);
    Result check = run_quirel(box.dir(), {"--check"});
    EXPECT_NE(check.out.find("in step: the same text line for line"), std::string::npos) << check.out;
  }

  Sandbox box;
  ConfigLines config;
  std::string plain, colour;
};

TEST_F(E2ERepair, AColourNewspaperCutToHalfIsRebuiltFromThePlainOne) {
  box.write("NEWS.CLR", colour.substr(0, colour.size() / 2));
  ASSERT_EQ(run_quirel(box.dir(), {}).status, 1);  // a run refuses the pair
  Result check = run_quirel(box.dir(), {"--check"});
  EXPECT_NE(check.out.find("run quirel --repair"), std::string::npos) << check.out;
  Result r = run_quirel(box.dir(), {"--repair"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Counted in the saved plain newspaper, so the message must give the full length and not that of
  // the half left.
  const std::string lines = std::to_string(split_lines(plain).size());
  EXPECT_NE(r.out.find("NEWS.CLR rebuilt from NEWS.BBS: 3 articles, " + lines + " lines\n"), std::string::npos)
      << r.out;
  expect_clean_and_in_step();
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
}

TEST_F(E2ERepair, AMissingPlainNewspaperIsRebuiltFromTheColourOne) {
  std::remove(box.path("NEWS.BBS").c_str());
  Result r = run_quirel(box.dir(), {"--repair"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("NEWS.BBS rebuilt from NEWS.CLR: 3 articles"), std::string::npos) << r.out;
  expect_clean_and_in_step();
}

TEST_F(E2ERepair, TextOnlyTheReplacedNewspaperHeldIsKeptInAFileItNames) {
  std::string edited = colour;
  const std::size_t at = edited.find("Body of Second");
  // Both texts are 14 bytes long, so `at` still points at the edited words when it is used again
  // below.
  edited.replace(at, 14, "Body of SECOND");
  box.write("NEWS.CLR", edited);
  Result r = run_quirel(box.dir(), {"--repair"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("NEWS.CLR rebuilt from NEWS.BBS: 3 articles"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("kept in NEWS.CLR.kept\n"), std::string::npos) << r.out;
  // The kept file must hold just the edited line with its line end. Searching back from `at` takes
  // in whatever the colour newspaper puts ahead of the text: with a CR LF at 98 and the next at
  // 130, start is 100 and 32 bytes are expected.
  const std::size_t start = edited.rfind("\r\n", at) + 2;
  EXPECT_EQ(box.read("NEWS.CLR.kept"), edited.substr(start, edited.find("\r\n", at) + 2 - start));
  expect_clean_and_in_step();
}

TEST_F(E2ERepair, NeitherNewspaperWholeIsRefusedAndNothingIsTouched) {
  const std::string cut_plain = plain.substr(0, plain.size() / 2);
  std::string cut_colour = colour.substr(0, colour.size() / 2);
  // The newest article stands on top, so the third one's body is still in the half that is left.
  // The edit makes the two halves differ in text too, so neither can vouch for the other.
  cut_colour.replace(cut_colour.find("Body of Third"), 13, "Body of THIRD");
  box.write("NEWS.BBS", cut_plain);
  box.write("NEWS.CLR", cut_colour);
  Result r = run_quirel(box.dir(), {"--repair"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE((r.out + r.err).find("Neither Newspaper Is Whole"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(box.read("NEWS.BBS"), cut_plain);
  EXPECT_EQ(box.read("NEWS.CLR"), cut_colour);
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
}

}  // namespace
}  // namespace quirel::e2e

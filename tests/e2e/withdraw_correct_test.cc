// quirel --withdraw N and --correct N FILE run by the built binary: the
// article numbered as --check lists them is taken out of both newspapers, or
// given a new headline and body in its place with its own stamps, byte for
// byte as a run writes an article; a number that is not there, or a file
// that cannot be read, changes nothing.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

class E2EWithdrawCorrect : public ::testing::Test {
 protected:
  void SetUp() override {
    config.end_mark = "Y";
    box.write("QUIREL.CFG", config.text());
    for (std::string h : {"First", "Second", "Third"}) {
      box.write("a.txt", h + "\r\nBody of " + h + ".\r\n");
      ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
    }
    std::remove(box.path("a.txt").c_str());
    plain = box.read("NEWS.BBS");
    colour = box.read("NEWS.CLR");
  }

  // The lines of `bytes` with those of the `index`-th article (0 the
  // newest, from its box top to the next one or the end mark) replaced by
  // `with`, as a run leaves them: the old end mark becomes a line of its own,
  // as a refresh carries it.
  static std::string replace_article(const std::string& bytes, int index, const std::vector<std::string>& with) {
    std::vector<std::string> lines = split_lines(bytes);
    std::vector<std::size_t> tops;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (looks_like_box_top(without_colour(lines[i]))) tops.push_back(i);
    std::size_t end = static_cast<std::size_t>(index) + 1 < tops.size() ? tops[index + 1] : lines.size() - 1;
    lines.erase(lines.begin() + static_cast<long>(tops[index]), lines.begin() + static_cast<long>(end));
    lines.insert(lines.begin() + static_cast<long>(tops[index]), with.begin(), with.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
  }

  Sandbox box;
  ConfigLines config;
  std::string plain, colour;
};

TEST_F(E2EWithdrawCorrect, WithdrawTakesTheArticleOutOfBothNewspapers) {
  Result r = run_quirel(box.dir(), {"--withdraw", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Newspaper: 2 articles; none dropped; withdrawn: article 2, \"Second\"\nAll Done\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(box.read("NEWS.BBS"), replace_article(plain, 1, {}));
  EXPECT_EQ(box.read("NEWS.CLR"), replace_article(colour, 1, {}));
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
  // The last one goes as well, and its end mark stays.
  ASSERT_EQ(run_quirel(box.dir(), {"--withdraw", "2"}).status, 0);
  EXPECT_EQ(headlines_in(box.read("NEWS.BBS")), std::vector<std::string>{"Third"});
  EXPECT_TRUE(box.read("NEWS.BBS").ends_with("\r\n\x10\r\n"));
  expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
}

TEST_F(E2EWithdrawCorrect, CorrectWritesTheArticleAsARunWouldWithItsOwnStamps) {
  box.write("fix.txt", "Second, put right\r\nThe body \xE2\x80\x94 in UTF-8.\r\n\r\nAnd a second line.\r\n");
  Result r = run_quirel(box.dir(), {"--correct", "2", "fix.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Newspaper: 3 articles; none dropped; corrected: article 2, \"Second, put right\""),
            std::string::npos)
      << r.out;
  // What a run writes of the same file as a new article, with the stamps
  // that article 2 carries in each newspaper.
  Sandbox clean;
  clean.write("QUIREL.CFG", config.text());
  clean.write("fix.txt", box.read("fix.txt"));
  ASSERT_EQ(run_quirel(clean.dir(), {"fix.txt"}).status, 0);
  for (auto [name, old] : {std::pair{"NEWS.BBS", plain}, std::pair{"NEWS.CLR", colour}}) {
    std::vector<std::string> article = split_lines(clean.read(name));
    article.erase(article.begin(), article.begin() + 3);  // the title block
    article.pop_back();                                   // the end mark
    const std::vector<Box> old_boxes = boxes_in(old), new_boxes = boxes_in(clean.read(name));
    article[0].replace(article[0].find(new_boxes[0].stamps), new_boxes[0].stamps.size(), old_boxes[1].stamps);
    EXPECT_EQ(box.read(name), replace_article(old, 1, article)) << name;
  }
  Result check = run_quirel(box.dir(), {"--check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(E2EWithdrawCorrect, ANumberNotThereOrAnUnreadableFileChangesNothing) {
  Result missing = run_quirel(box.dir(), {"--withdraw", "4"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "No Such Article in the Newspaper: article 4 asked for; NEWS.BBS holds 3 articles\n");
  Result unreadable = run_quirel(box.dir(), {"--correct", "1", "no-such.txt"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_TRUE(unreadable.err.starts_with("Unable to Read New Article: no-such.txt: ")) << unreadable.err;
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--withdraw"}, {"--withdraw", "0"}, {"--withdraw", "two"}, {"--correct", "2"}}) {
    Result r = run_quirel(box.dir(), wrong);
    EXPECT_EQ(r.status, 1) << wrong.size();
    EXPECT_NE(r.err.find("needs the article's number"), std::string::npos) << r.err;
  }
  EXPECT_EQ(run_quirel(box.dir(), {"--withdraw", "1", "2"}).status, 1);
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), colour);
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
}

// An article posted from a folder and then withdrawn is not posted again:
// it waits no more, and the posted folder keeps it.
TEST_F(E2EWithdrawCorrect, AWithdrawnArticleFromTheIncomingFolderIsNotPostedAgain) {
  box.make_dir("incoming");
  box.write("incoming/news.txt", "From the folder\r\nA body.\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"--post-from", "incoming", "--settle", "0"}).status, 0);
  ASSERT_EQ(headlines_in(box.read("NEWS.BBS")).front(), "From the folder");
  ASSERT_EQ(run_quirel(box.dir(), {"--withdraw", "1"}).status, 0);
  Result again = run_quirel(box.dir(), {"--post-from", "incoming", "--settle", "0"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(headlines_in(box.read("NEWS.BBS")), (std::vector<std::string>{"Third", "Second", "First"}));
  EXPECT_EQ(box.names("incoming/posted").size(), 1u);
}

}  // namespace
}  // namespace quirel::e2e

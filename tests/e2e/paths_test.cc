// Paths of any length and any characters: a newspaper deep in folders, an
// article whose name is outside the ANSI code page, a configuration saved in
// UTF-8 or in the ANSI code page. On Linux a path is bytes, and the same runs
// hold there.
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

const std::string title_block = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";

int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++n;
  return n;
}

std::string config_naming(const std::string& plain, const std::string& colour) {
  ConfigLines config;
  config.plain_path = plain;
  config.colour_path = colour;
  return config.text();
}

// A relative symbolic link leads from the folder it stands in, as the
// system follows it, not from the working directory: the newspaper is read
// and replaced where the link leads and the links stay.
TEST(E2EPaths, ARelativeLinkLeadsFromItsOwnFolder) {
  if (windows_binary()) GTEST_SKIP() << "wine shows a Unix symbolic link as a plain file";
  Sandbox box;
  box.make_dir("board");
  box.make_dir("store");
  box.write("QUIREL.CFG", config_naming("board/NEWS.BBS", "board/NEWS.CLR"));
  // One leads up and over into another folder, one to a name beside it.
  ASSERT_EQ(symlink("../store/NEWS.BBS", box.path("board/NEWS.BBS").c_str()), 0);
  ASSERT_EQ(symlink("COLOUR.CLR", box.path("board/NEWS.CLR").c_str()), 0);
  for (const char* headline : {"First", "Second"}) {
    box.write("a.txt", std::string(headline) + "\r\nbody\r\n");
    Result r = run_quirel(box.dir(), {"a.txt"});
    ASSERT_EQ(r.status, 0) << headline << ": " << r.err;
  }
  EXPECT_EQ(box.names("store"), std::vector<std::string>{"NEWS.BBS"});
  EXPECT_EQ(box.names("board"), (std::vector<std::string>{"COLOUR.CLR", "NEWS.BBS", "NEWS.CLR"}));
  for (const char* path : {"store/NEWS.BBS", "board/COLOUR.CLR"}) {
    EXPECT_EQ(count_of(box.read(path), "First"), 1) << path;
    EXPECT_EQ(count_of(box.read(path), "Second"), 1) << path;
  }
  EXPECT_EQ(box.names(), (std::vector<std::string>{"QUIREL.CFG", "a.txt", "board", "store"}));
}

TEST(E2EPaths, ANewspaperPathOf300CharactersPostsAndCarriesOver) {
  Sandbox box;
  std::string folder;
  for (int i = 0; i < 6; ++i) {
    folder += (i ? "/" : "") + std::string("folder") + std::to_string(i) + "_" + std::string(44, 'x');
    box.make_dir(folder);
  }
  const std::string plain = binary_path(box.path(folder + "/NEWS.BBS"));
  const std::string colour = binary_path(box.path(folder + "/NEWS.CLR"));
  ASSERT_GE(plain.size(), 300u);
  std::vector<std::string> configs = {config_naming(plain, colour)};
  // The \\?\ form, as a sysop may write it on Windows.
  if (windows_binary()) configs.push_back(config_naming("\\\\?\\" + plain, "\\\\?\\" + colour));
  int posted = 0;
  for (const std::string& config : configs) {
    box.write("QUIREL.CFG", config);
    for (int run = 0; run < 2; ++run) {
      box.write("a.txt", "Deep article " + std::to_string(++posted) + "\r\nbody\r\n");
      Result r = run_quirel(box.dir(), {"a.txt"});
      ASSERT_EQ(r.status, 0) << "article " << posted << ": " << r.err;
    }
  }
  const std::string news = box.read(folder + "/NEWS.BBS");
  EXPECT_TRUE(news.starts_with(title_block + "      \xC9")) << news;
  for (int i = 1; i <= posted; ++i) {
    const std::string headline = "Deep article " + std::to_string(i) + " ";
    EXPECT_EQ(count_of(news, headline), 1) << headline;
    if (i > 1) {
      EXPECT_LT(news.find(headline), news.find("Deep article " + std::to_string(i - 1) + " ")) << "newest first";
    }
  }
  expect_pair_in_step(news, box.read(folder + "/NEWS.CLR"));
  EXPECT_EQ(box.names(), (std::vector<std::string>{"QUIREL.CFG", "a.txt", folder.substr(0, folder.find('/'))}));
}

TEST(E2EPaths, AnArticleNamedOutsideTheAnsiCodePageIsPosted) {
  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  const std::string name = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";  // Привет.txt
  box.write(name, "Greetings from Moscow\r\nbody\r\n");
  Result r = run_quirel(box.dir(), {name});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_of(box.read("NEWS.BBS"), "\xB9 Greetings from Moscow \xCC"), 1);
}

TEST(E2EPaths, PostFromAFolderNamedOutsideTheAnsiCodePage) {
  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  const std::string folder = "\xD0\x92\xD1\x85\xD0\xBE\xD0\xB4\xD1\x8F\xD1\x89\xD0\xB8\xD0\xB5";  // Входящие
  const std::string name = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";             // Привет.txt
  box.make_dir(folder);
  box.write(folder + "/" + name, "Greetings from the incoming folder\r\nbody\r\n");
  Result r = run_quirel(box.dir(), {"--post-from", folder});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_of(box.read("NEWS.BBS"), "\xB9 Greetings from the incoming folder \xCC"), 1);
  EXPECT_FALSE(box.exists(folder + "/" + name)) << "the article moves to the posted folder";
  EXPECT_TRUE(box.exists(folder + "/posted"));
}

// Notepad saves UTF-8 today, "ANSI" before; wine runs here in an English
// locale, whose ANSI code page is 1252, where \xC9 is É.
TEST(E2EPaths, AConfigurationInUtf8OrInTheAnsiCodePageNamesItsNewspapers) {
  const std::string cafe_utf8 = "CAF\xC3\x89";  // CAFÉ
  const std::string news_utf8 = "\xD0\x9D\xD0\x9E\xD0\x92\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x98";  // НОВОСТИ
  struct Case {
    const char* name;
    std::string plain, colour;              // the path lines
    std::string plain_file, colour_file;    // the files they name here
  };
  // On Linux a path is bytes: the names are the lines' bytes. On Windows
  // the ANSI file's \xC9 is É, in the Linux name UTF-8.
  const bool windows = windows_binary();
  const Case cases[] = {
      {"UTF-8", cafe_utf8 + ".BBS", news_utf8 + ".CLR", cafe_utf8 + ".BBS", news_utf8 + ".CLR"},
      {"ANSI", "CAF\xC9.BBS", "CAF\xC9.CLR", windows ? cafe_utf8 + ".BBS" : "CAF\xC9.BBS",
       windows ? cafe_utf8 + ".CLR" : "CAF\xC9.CLR"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("QUIREL.CFG", config_naming(c.plain, c.colour));
    box.write("a.txt", "Headline\r\nbody\r\n");
    for (int run = 0; run < 2; ++run) {
      Result r = run_quirel(box.dir(), {"a.txt"});
      ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    }
    std::vector<std::string> expected = {c.plain_file, c.colour_file, "QUIREL.CFG", "a.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(box.names(), expected) << "case: " << c.name;
    EXPECT_EQ(count_of(box.read(c.plain_file), "\xB9 Headline \xCC"), 2) << "case: " << c.name;
  }
}

// A name longer than any folder can hold: the run stops at the step that
// meets it. Linux and Windows refuse it as the old newspaper is opened; wine
// takes it for a missing file, so there the replacement is what fails, and
// the working copies stay as after any failed replacement.
TEST(E2EPaths, APathThatCannotBeUsedFailsAtItsStep) {
  Sandbox box;
  box.write("QUIREL.CFG", config_naming(std::string(300, 'n') + ".BBS", "NEWS.CLR"));
  box.write("a.txt", "Headline\r\nbody\r\n");
  Result r = run_quirel(box.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 1);
  const std::string name = std::string(300, 'n') + ".BBS";
  if (r.err.starts_with("Unable to Replace Newspaper Files: ")) {
    EXPECT_TRUE(is_error_line(r.err, "Unable to Replace Newspaper Files", name, ""));
    EXPECT_EQ(box.names(), (std::vector<std::string>{"QUIREL.CFG", "TEMP.BBS", "TEMP.CLR", "a.txt"}));
  } else {
    EXPECT_TRUE(is_error_line(r.err, "Unable to Read Old Newspaper", name, "File name too long"));
    EXPECT_EQ(box.names(), (std::vector<std::string>{"QUIREL.CFG", "a.txt"}));
  }
}

}  // namespace
}  // namespace quirel::e2e

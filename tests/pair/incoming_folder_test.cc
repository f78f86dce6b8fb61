// Which files of an incoming folder are articles, the order they are posted
// in, and the names they get in the posted folder.
#include "pair/incoming_folder.h"

#include <gtest/gtest.h>

namespace quirel {
namespace {

TEST(IncomingFolder, ArticlesAreTxtFilesInAnyCase) {
  struct Case {
    const char* name;
    bool article;
  } cases[] = {
      {"meeting.txt", true}, {"MEETING.TXT", true}, {"Meeting.Txt", true}, {"a.b.txt", true},
      {".txt", false},       {"meeting.txt~", false}, {"meeting.doc", false}, {"meeting.tx", false},
      {"txt", false},        {"meeting.txt.part", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_article_name(c.name), c.article) << "name: " << c.name;
}

TEST(IncomingFolder, OldestFirstAndTheNameBreaksTies) {
  std::vector<FileEntry> files = {
      {"c.txt", 30, 1}, {"notes.doc", 5, 1}, {"B.TXT", 10, 1}, {"a.txt", 10, 1}, {"old.txt", -7, 1},
  };
  std::vector<std::string> order;
  for (const FileEntry& f : waiting_articles(files)) order.push_back(f.name);
  EXPECT_EQ(order, (std::vector<std::string>{"old.txt", "B.TXT", "a.txt", "c.txt"}));
}

TEST(IncomingFolder, PostedNamesCarryTheRunsDateAndTimeAndThenANumber) {
  LocalTime when{2026, 3, 7, 9, 5};
  struct Case {
    const char* name;
    int attempt;
    const char* posted;
  } cases[] = {
      {"MEETING.TXT", 1, "MEETING-20260307-0905.TXT"},
      {"MEETING.TXT", 2, "MEETING-20260307-0905-2.TXT"},
      {"swap.meet.txt", 12, "swap.meet-20260307-0905-12.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(posted_name(c.name, when, c.attempt), c.posted) << "name: " << c.name << ", attempt " << c.attempt;
}

TEST(IncomingFolder, PathsJoinWithTheFoldersOwnSeparator) {
  EXPECT_EQ(path_in("incoming", "a.txt", false), "incoming/a.txt");
  EXPECT_EQ(path_in("incoming/", "a.txt", false), "incoming/a.txt");
  EXPECT_EQ(path_in("in\\coming", "a.txt", false), "in\\coming/a.txt");
  // On Windows its own separator, unless the folder is written with '/' alone.
  EXPECT_EQ(path_in("INCOMING", "A.TXT", true), "INCOMING\\A.TXT");
  EXPECT_EQ(path_in("C:\\BBS\\IN", "A.TXT", true), "C:\\BBS\\IN\\A.TXT");
  EXPECT_EQ(path_in("C:\\BBS/IN", "A.TXT", true), "C:\\BBS/IN\\A.TXT");
  EXPECT_EQ(path_in("C:/BBS/IN", "A.TXT", true), "C:/BBS/IN/A.TXT");
  EXPECT_EQ(path_in("IN\\", "A.TXT", true), "IN\\A.TXT");
}

}  // namespace
}  // namespace quirel

// Which paths name one of QUIREL's own files: a newspaper there would be
// overwritten or removed by the run.
#include "pair/own_files.h"

#include <gtest/gtest.h>

#include <string>

namespace quirel {
namespace {

TEST(OwnFiles, EachOwnFileInAnyCaseAndAsWindowsReadsTheName) {
  for (const OwnFile& own : own_files) {
    std::string lower = own.name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Windows drops a name's trailing dots and blanks: "QUIREL.CFG." is the
    // configuration there.
    for (const std::string& path : {std::string(own.name), lower, "bbs/" + lower, "C:\\BBS\\" + std::string(own.name),
                                    std::string(own.name) + ".", lower + " ", lower + ". ."})
      EXPECT_TRUE(names_own_file(path)) << "path: " << path;
  }
}

TEST(OwnFiles, StagesAreOwnAndOtherNamesAreNot) {
  struct Case {
    const char* path;
    bool own;
  } cases[] = {
      {"NEWS.BBS.quirel-new", true},  {"news/NEWS.CLR.QUIREL-NEW", true}, {"NEWS.BBS.quirel-new.", true},
      {"NEWS.BBS", false},            {"NEWS.BBS.", false},               {"QUIREL.CFG/NEWS.BBS", false},
      {"XQUIREL.CFG", false},         {"QUIREL.CFG.BAK", false},          {"TEMP.BBS~", false},
      {"quirel-new", false},          {"", false},                        {".", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_own_file(c.path), c.own) << "path: " << c.path;
}

}  // namespace
}  // namespace quirel

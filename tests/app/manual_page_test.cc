// The documents that ship with the program against it: the manual page
// docs/quirel.1 and the Windows zip's README.txt name every option that
// --help lists and every message of the message table; the page carries the
// version, and the README shows the batch file the zip ships.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/banner.h"
#include "app/messages.h"
#include "app/run.h"
#include "platform/memory_env.h"

namespace quirel {
namespace {

// The page's text as a reader sees it, near enough: comments and macro names
// gone, the common escapes turned into their characters, blanks collapsed
// into single spaces, so that a phrase split over source lines is found.
std::string page_text(const std::string& roff) {
  std::string text;
  std::istringstream lines(roff);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".\\\"") || line.starts_with("'\\\"")) continue;
    if (line.starts_with(".")) {
      std::size_t blank = line.find(' ');
      line = blank == std::string::npos ? "" : line.substr(blank + 1);
      std::erase(line, '"');
    }
    text += line + " ";
  }
  static const std::pair<std::regex, const char*> escapes[] = {
      {std::regex(R"(\\f(\[[A-Z]*\]|\([A-Z]{2}|[A-Z]))"), ""},
      {std::regex(R"(\\\(lq|\\\(rq)"), "\""},
      {std::regex(R"(\\-)"), "-"},
      {std::regex(R"(\\&)"), ""},
      {std::regex(R"(\\e)"), "\\"},
      {std::regex(R"(\s+)"), " "},
  };
  for (const auto& [pattern, replacement] : escapes) text = std::regex_replace(text, pattern, replacement);
  return text;
}

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(QUIREL_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string manual_page() { return page_text(source_file("docs/quirel.1")); }

struct Document {
  const char* name;
  std::string text;  // blanks and line ends collapsed into single spaces
};

std::vector<Document> documents() {
  const std::regex blanks(R"(\s+)");
  std::vector<Document> all = {{"docs/quirel.1", manual_page()},
                               {"docs/windows-readme.txt",
                                std::regex_replace(source_file("docs/windows-readme.txt"), blanks, " ")}};
  for (const Document& d : all) EXPECT_GT(d.text.size(), 1000u) << d.name << " is missing";
  return all;
}

// True when `word` stands in `text` as a word of its own, not as a piece of
// a longer option or name.
bool has_word(const std::string& text, const std::string& word) {
  const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  const std::regex pattern("(^|[^-A-Za-z0-9])" + std::regex_replace(word, special, R"(\$&)") +
                           "($|[^-A-Za-z0-9])");
  return std::regex_search(text, pattern);
}

TEST(Documents, PageTextReadsAsRendered) {
  const std::string roff =
      ".\\\" a comment\n.TH QUIREL 1\n.BR \\-h \", \" \\-\\-help\n"
      "A \\fBbold\\fR word and \\(lqquotes\\(rq,\nsplit   over\nlines.\n";
  EXPECT_EQ(page_text(roff), "QUIREL 1 -h , --help A bold word and \"quotes\", split over lines. ");
  EXPECT_TRUE(has_word("use -h or --help.", "-h"));
  EXPECT_FALSE(has_word("use --help.", "-h"));
  EXPECT_FALSE(has_word("use --preview-all.", "--preview"));
}

TEST(Documents, NameEveryOptionOfTheHelp) {
  testing::MemoryEnv env;
  ASSERT_EQ(run({"--help"}, &env), 0);
  // An option is a word that begins with a dash after a blank, a comma or
  // the start of a line ("./-name" is not one), or the Windows /?; the -R
  // of "less -R" is the pager's.
  const std::regex option(R"((^|[\s,\[(])(--?[A-Za-z][A-Za-z0-9-]*|/\?))");
  std::vector<std::string> options;
  for (auto it = std::sregex_iterator(env.out.begin(), env.out.end(), option); it != std::sregex_iterator(); ++it)
    if (!it->prefix().str().ends_with("less")) options.push_back((*it)[2]);
  EXPECT_GE(options.size(), 4u) << "the help lists fewer options than the program has:\n" << env.out;
  for (const Document& d : documents())
    for (const std::string& name : options)
      EXPECT_TRUE(has_word(d.text, name)) << d.name << " does not name " << name << ", which --help lists";
}

TEST(Documents, NameEveryMessageOfTheProgram) {
  for (const Document& d : documents()) {
    for (int i = 0; i <= static_cast<int>(Message::clock_behind); ++i) {
      const std::string text(message_text(static_cast<Message>(i)).text);
      EXPECT_NE(d.text.find(text), std::string::npos) << d.name << " does not explain \"" << text << "\"";
    }
  }
}

TEST(Documents, PageHeaderCarriesTheProgramsVersion) {
  const std::string version(version_line.substr(version_line.rfind(' ') + 1));
  EXPECT_TRUE(has_word(manual_page().substr(0, 40), version))
      << "the page's header does not name version " << version;
}

// Every version a document names (the release files, the title line, the
// manual's footer) is the program's: scripts/package stamps the version
// into these same places of the files it ships, so one left behind here
// would show in the tree only.
TEST(Documents, NameOnlyTheProgramsVersion) {
  const std::string version(version_line.substr(version_line.rfind(' ') + 1));
  const std::regex named(R"((QUIREL |[Vv]ersion |quirel_|quirel-)([0-9]+\.[0-9]+))");
  for (const char* name : {"README.md", "docs/windows-readme.txt", "docs/quirel.1", "docs/plain-newspaper.txt"}) {
    const std::string text = source_file(name);
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it, ++found)
      EXPECT_EQ((*it)[2], version) << name << " names " << (*it)[0];
    EXPECT_GT(found, 0) << name << " names no version";
  }
}

// examples/news.bat is what the zip ships; the README shows it, indented.
TEST(Documents, ReadmeShowsTheBatchFileTheZipShips) {
  const std::string batch = source_file("examples/news.bat");
  ASSERT_FALSE(batch.empty()) << "examples/news.bat is missing";
  std::string shown;
  std::istringstream lines(batch);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.ends_with("\r")) << "examples/news.bat has a line without CR LF: " << line;
    if (line.ends_with("\r")) line.pop_back();
    shown += "    " + line + "\n";
  }
  EXPECT_NE(source_file("README.md").find(shown), std::string::npos)
      << "README.md does not show examples/news.bat as it is:\n" << shown;
}

}  // namespace
}  // namespace quirel

// The manual page docs/quirel.1 against the program: every option that
// --help lists, every message of the message table and the version are in it.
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

std::string manual_page() {
  std::ifstream in(std::string(QUIREL_SOURCE_DIR) + "/docs/quirel.1", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return page_text(s.str());
}

// True when `word` stands in `text` as a word of its own, not as a piece of
// a longer option or name.
bool has_word(const std::string& text, const std::string& word) {
  const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  const std::regex pattern("(^|[^-A-Za-z0-9])" + std::regex_replace(word, special, R"(\$&)") +
                           "($|[^-A-Za-z0-9])");
  return std::regex_search(text, pattern);
}

TEST(ManualPage, TextReadsAsRendered) {
  const std::string roff =
      ".\\\" a comment\n.TH QUIREL 1\n.BR \\-h \", \" \\-\\-help\n"
      "A \\fBbold\\fR word and \\(lqquotes\\(rq,\nsplit   over\nlines.\n";
  EXPECT_EQ(page_text(roff), "QUIREL 1 -h , --help A bold word and \"quotes\", split over lines. ");
  EXPECT_TRUE(has_word("use -h or --help.", "-h"));
  EXPECT_FALSE(has_word("use --help.", "-h"));
  EXPECT_FALSE(has_word("use --preview-all.", "--preview"));
}

TEST(ManualPage, NamesEveryOptionOfTheHelp) {
  testing::MemoryEnv env;
  ASSERT_EQ(run({"--help"}, &env), 0);
  const std::string page = manual_page();
  ASSERT_FALSE(page.empty()) << "docs/quirel.1 is missing";
  // An option is a word that begins with a dash after a blank, a comma or
  // the start of a line; "./-name" is not one.
  const std::regex option(R"((^|[\s,\[(])(--?[A-Za-z][A-Za-z0-9-]*))");
  int options = 0;
  for (auto it = std::sregex_iterator(env.out.begin(), env.out.end(), option); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[2];
    ++options;
    EXPECT_TRUE(has_word(page, name)) << "docs/quirel.1 does not name " << name << ", which --help lists";
  }
  EXPECT_GE(options, 4) << "the help lists fewer options than the program has:\n" << env.out;
}

TEST(ManualPage, NamesEveryMessageOfTheProgram) {
  const std::string page = manual_page();
  ASSERT_FALSE(page.empty()) << "docs/quirel.1 is missing";
  for (int i = 0; i <= static_cast<int>(Message::refused_article_waiting); ++i) {
    const std::string text(message_text(static_cast<Message>(i)).text);
    EXPECT_NE(page.find(text), std::string::npos) << "docs/quirel.1 does not explain \"" << text << "\"";
  }
}

TEST(ManualPage, HeaderCarriesTheProgramsVersion) {
  const std::string version(version_line.substr(version_line.rfind(' ') + 1));
  EXPECT_TRUE(has_word(manual_page().substr(0, 40), version))
      << "the page's header does not name version " << version;
}

}  // namespace
}  // namespace quirel

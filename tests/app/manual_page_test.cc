// The documents that ship with the program against it: the manual page
// docs/quirel.1 and the Windows zip's README.txt name every option that
// --help lists and every message of the message table; the page carries the
// version. The README's newspaper, its exit statuses and the tests that
// docs/design.md points at are held to what they show.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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
    for (int i = 0; i <= static_cast<int>(Message::pair_not_whole); ++i) {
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

// examples/news.bat is what the zip ships beside README.txt, which tells a
// sysop to change its two "set" lines at the top where the folders differ
// from the ones it names, and to take the "rem " off its "set WEB=" line.
TEST(Documents, WindowsReadmeSaysWhatTheBatchFileHolds) {
  const std::string batch = source_file("examples/news.bat");
  ASSERT_FALSE(batch.empty()) << "examples/news.bat is missing";
  std::vector<std::string> sets;
  bool web_line = false;
  std::istringstream lines(batch);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.ends_with("\r")) << "examples/news.bat has a line without CR LF: " << line;
    if (line.ends_with("\r")) line.pop_back();
    if (line.starts_with("set ")) sets.push_back(line);
    if (line.starts_with("rem set WEB=")) web_line = true;
  }
  ASSERT_GE(sets.size(), 2u) << batch;
  EXPECT_EQ(sets[0], R"(set "QUIREL=C:\BBS\QUIREL\quirel.exe")");
  EXPECT_EQ(sets[1], R"(set "NEWS=C:\BBS\NEWS")");
  EXPECT_TRUE(web_line) << "examples/news.bat has no \"rem set WEB=\" line";
  const std::string readme = std::regex_replace(source_file("docs/windows-readme.txt"), std::regex(R"(\s+)"), " ");
  for (const char* said : {R"(for example C:\BBS\QUIREL.)", R"(for example C:\BBS\NEWS,)",
                           R"(change the two "set" lines at the top of news.bat)", R"(take the "rem " off "set WEB=...")"})
    EXPECT_NE(readme.find(said), std::string::npos) << "README.txt no longer says: " << said;
}

// The text between the line `after` and the next line that starts with
// `fence` (or the end), both left out; empty when `after` is not there.
std::string block_after(const std::string& text, const std::string& after, const std::string& fence) {
  std::size_t at = text.find("\n" + after + "\n");
  if (at == std::string::npos) return "";
  at += after.size() + 2;
  std::size_t end = text.find("\n" + fence, at - 1);
  return end == std::string::npos ? text.substr(at) : text.substr(at, end + 1 - at);
}

// The README's picture of the bundled example's plain newspaper is the file
// that stage 70 compares, byte for byte, with what the installed package
// writes.
TEST(Documents, ReadmeShowsTheNewspaperOfTheBundledExample) {
  const std::string readme = source_file("README.md");
  const std::string section = block_after(readme, "## What it writes", "## ");
  ASSERT_FALSE(section.empty()) << "README.md has no \"## What it writes\"";
  const std::string shown = block_after(section, "```", "```");
  ASSERT_FALSE(shown.empty()) << "the README's \"What it writes\" shows no newspaper";
  // The file ends at the end mark, which no line end follows; a block of
  // the README ends its last line.
  std::string expected = source_file("docs/plain-newspaper.txt");
  if (!expected.ends_with("\n")) expected += "\n";
  EXPECT_EQ(shown, expected);
}

// The README keeps a short table of the exit statuses; the manual is the
// reference. Both name the same statuses.
TEST(Documents, ReadmeGivesTheManualsExitStatuses) {
  std::set<std::string> in_readme, in_manual;
  const std::string table = block_after(source_file("README.md"), "## Exit status", "## ");
  const std::regex row(R"(\n\| ([0-9]+)(, ([0-9]+))? \|)");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it) {
    in_readme.insert((*it)[1]);
    if ((*it)[3].matched) in_readme.insert((*it)[3]);
  }
  const std::string page = block_after(source_file("docs/quirel.1"), ".SH EXIT STATUS", ".SH ");
  const std::regex tag(R"(\.TP\n\.BR? ([0-9]+)( ", " ([0-9]+))?\n)");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    in_manual.insert((*it)[1]);
    if ((*it)[3].matched) in_manual.insert((*it)[3]);
  }
  EXPECT_GE(in_manual.size(), 5u) << page;
  EXPECT_EQ(in_readme, in_manual) << "README.md's \"Exit status\" and the manual's EXIT STATUS differ";
}

// docs/design.md copies no count from the tests: its table names the test
// that tries each claim and the words of the line on which that test prints
// its figures. Each test named exists, the words are in its source, and no
// count with a thousands separator (a figure copied by hand) is left.
TEST(Documents, DesignNamesTestsThatExistAndPrintItsFigures) {
  const std::string design = source_file("docs/design.md");
  ASSERT_FALSE(design.empty()) << "docs/design.md is missing";
  std::vector<std::pair<std::string, std::string>> sources;  // path, text
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(QUIREL_SOURCE_DIR) + "/tests"))
    if (entry.path().extension() == ".cc") sources.push_back({entry.path().string(), source_file(
        std::filesystem::relative(entry.path(), QUIREL_SOURCE_DIR).string())});
  const std::regex row(R"(\n\|[^\n]*\| `([^`]+)` \| (`([^`]+)`)? *\|)");
  int rows = 0, figures = 0;
  for (auto it = std::sregex_iterator(design.begin(), design.end(), row); it != std::sregex_iterator(); ++it, ++rows) {
    const std::string test = (*it)[1], words = (*it)[3];
    std::string text;
    const std::size_t dot = test.find('.');
    if (test.find('/') != std::string::npos) {
      text = source_file(test);
      EXPECT_FALSE(text.empty()) << "docs/design.md names " << test << ", which is not in the tree";
    } else if (dot != std::string::npos) {
      const std::regex defined("\\bTEST(_F)?\\(" + test.substr(0, dot) + ", " + test.substr(dot + 1) + "\\)");
      for (const auto& [path, source] : sources)
        if (std::regex_search(source, defined)) text = source;
      EXPECT_FALSE(text.empty()) << "docs/design.md names the test " << test << ", which no file of tests/ defines";
    } else {
      ADD_FAILURE() << "docs/design.md names neither a test nor a file: " << test;
    }
    if (!words.empty()) {
      ++figures;
      EXPECT_NE(text.find(words), std::string::npos) << test << " prints no line with \"" << words << "\"";
    }
  }
  EXPECT_GE(rows, 10) << "docs/design.md's table of tests is missing";
  EXPECT_GE(figures, 5) << "docs/design.md points at no printed figures";
  std::smatch copied;
  EXPECT_FALSE(std::regex_search(design, copied, std::regex(R"(\b[0-9]{1,3}(,[0-9]{3})+\b)")))
      << "docs/design.md copies the figure " << copied.str() << "; point at the test that prints it";
}

// What the README keeps of the command line is what the program takes: each
// option that "Running it" and "Exit status" name is one that --help lists
// (Install names dpkg's and sha256sum's), and the two commands it gives for
// a fresh machine are scripts of the tree that can be run.
TEST(Documents, ReadmeNamesOnlyOptionsAndScriptsThatExist) {
  testing::MemoryEnv env;
  ASSERT_EQ(run({"--help"}, &env), 0);
  const std::string readme = source_file("README.md");
  const std::string usage = block_after(readme, "## Running it", "## ") + block_after(readme, "## Exit status", "## ");
  const std::regex option(R"((^|[\s\[(`])(--[a-z][a-z-]*))");
  int named = 0;
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it, ++named)
    EXPECT_TRUE(has_word(env.out, (*it)[2])) << "README.md names " << (*it)[2] << ", which --help does not list";
  EXPECT_GE(named, 5) << "README.md names hardly any option";
  const std::string commands = block_after(block_after(readme, "## Building from source", "## "), "```sh", "```");
  for (const char* script : {"scripts/run-example", "scripts/test-all"}) {
    EXPECT_TRUE(commands.starts_with(std::string(script) + " ") ||
                commands.find("\n" + std::string(script) + " ") != std::string::npos)
        << "README.md's \"Building from source\" no longer gives " << script;
    std::error_code error;
    const auto status = std::filesystem::status(std::string(QUIREL_SOURCE_DIR) + "/" + script, error);
    EXPECT_TRUE(std::filesystem::is_regular_file(status) &&
                (status.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none)
        << script << " is not an executable file of the tree";
  }
}

// HACKING.md's "Source layout" says what each folder of src/ may include;
// scripts/check-layout holds the code to its own table of the same. The two
// tables name the same folders with the same rights, the one file of
// src/config that may use the platform included.
TEST(Documents, HackingGivesTheLayoutThatCheckLayoutHolds) {
  const std::string script = source_file("scripts/check-layout");
  const std::size_t table_at = script.find("MAY_INCLUDE = {");
  ASSERT_NE(table_at, std::string::npos) << "scripts/check-layout has no MAY_INCLUDE table";
  const std::string table = script.substr(table_at, script.find("\n}", table_at) - table_at);
  std::map<std::string, std::set<std::string>> enforced, documented;
  const std::regex entry(R"re("(\w+)": (set\(\)|\{([^}]*)\}))re"), quoted(R"re("(\w+)")re");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), entry); it != std::sregex_iterator(); ++it) {
    const std::string names = (*it)[3];
    auto& rights = enforced[(*it)[1]];
    for (auto q = std::sregex_iterator(names.begin(), names.end(), quoted); q != std::sregex_iterator(); ++q)
      rights.insert((*q)[1]);
  }
  ASSERT_GE(enforced.size(), 5u) << table;

  const std::string layout = block_after(source_file("HACKING.md"), "## Source layout", "## ");
  ASSERT_FALSE(layout.empty()) << "HACKING.md has no \"## Source layout\"";
  const std::regex row(R"(\n\| `src/(\w+)` \|[^\n]*\| ([^|\n]+) \|)");
  std::string exceptions;
  for (auto it = std::sregex_iterator(layout.begin(), layout.end(), row); it != std::sregex_iterator(); ++it) {
    const std::string folder = (*it)[1];
    std::string rights = (*it)[2];
    auto& named = documented[folder];
    if (rights == "everything") {
      for (const auto& [other, _] : enforced)
        if (other != folder) named.insert(other);
      continue;
    }
    if (rights == "nothing of QUIREL") continue;
    if (std::size_t semicolon = rights.find(';'); semicolon != std::string::npos) {
      exceptions += rights.substr(semicolon + 1);
      rights.erase(semicolon);
    }
    rights = std::regex_replace(rights, std::regex(R"(\([^)]*\))"), "");
    static const std::regex word(R"(\w+)");
    for (auto w = std::sregex_iterator(rights.begin(), rights.end(), word); w != std::sregex_iterator(); ++w)
      named.insert((*w)[0]);
  }
  EXPECT_EQ(documented, enforced) << "HACKING.md's \"Source layout\" and scripts/check-layout differ";
  // "read_config also platform": the file named, and the folder it may use besides.
  EXPECT_NE(exceptions.find("read_config also platform"), std::string::npos) << exceptions;
  EXPECT_NE(script.find(R"("config/read_config.h": {"platform"})"), std::string::npos)
      << "scripts/check-layout no longer lets read_config use the platform, as HACKING.md says";
}

}  // namespace
}  // namespace quirel

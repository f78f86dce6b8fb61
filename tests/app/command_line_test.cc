// The command line: every accepted form and every usage error, as one value.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace quirel {
namespace {

// Puts each argument in brackets, so that a failure message tells an empty argument or one with
// blanks apart: {"", "a b"} is shown as [][a b], and an empty list as nothing.
std::string shown(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += "[" + a + "]";
  return text;
}

// Compares every field of a row, also for usage errors, so a form that ends in the right action
// but leaves a wrong article or message behind fails too.
TEST(CommandLine, EachFormBecomesOneValue) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    // nullopt means that no article was named, while "" is an article with an empty name: {} and
    // {""} both run but must differ here.
    std::optional<std::string> article;
    bool plain;
    UsageError error;
    // Compared whole. It is empty for too_many_parameters, which is told by the error value alone,
    // whereas invalid_option brings its full sentence.
    std::string message;
  };
  // The sentence ends in "not " and each row adds the refused argument in quotes, so NEWS.BBS must
  // be named at the end of the message.
  const std::string not_plain =
      "quirel: --preview takes no argument but --plain, --html, --atom, --title TEXT, --site URL and --output FILE, "
      "not ";
  // The rows also fix which rule wins. --preview is found wherever it stands, so --help --preview
  // is a preview with a refused argument; --help --help has no --preview in it and counts as too
  // many parameters.
  const Case cases[] = {
      {{}, Action::run, std::nullopt, false, UsageError::none, ""},
      {{"ARTICLE.TXT"}, Action::run, "ARTICLE.TXT", false, UsageError::none, ""},
      {{"./-news"}, Action::run, "./-news", false, UsageError::none, ""},
      // A single argument that is no option of its own is the article.
      {{"--plain"}, Action::run, "--plain", false, UsageError::none, ""},
      {{"-x"}, Action::run, "-x", false, UsageError::none, ""},
      {{""}, Action::run, "", false, UsageError::none, ""},
      {{"--help"}, Action::help, std::nullopt, false, UsageError::none, ""},
      {{"-h"}, Action::help, std::nullopt, false, UsageError::none, ""},
      {{"--version"}, Action::version, std::nullopt, false, UsageError::none, ""},
      {{"--preview"}, Action::preview, std::nullopt, false, UsageError::none, ""},
      {{"--preview", "--plain"}, Action::preview, std::nullopt, true, UsageError::none, ""},
      // --preview is taken anywhere among the arguments, and twice.
      {{"--plain", "--preview"}, Action::preview, std::nullopt, true, UsageError::none, ""},
      {{"--preview", "--preview"}, Action::preview, std::nullopt, false, UsageError::none, ""},
      {{"--preview", "NEWS.BBS"}, Action::usage_error, std::nullopt, false, UsageError::invalid_option,
       not_plain + "\"NEWS.BBS\""},
      {{"--help", "--preview"}, Action::usage_error, std::nullopt, false, UsageError::invalid_option,
       not_plain + "\"--help\""},
      // Help and version only alone; with more, a run with too many.
      {{"--help", "--help"}, Action::usage_error, std::nullopt, false, UsageError::too_many_parameters, ""},
      {{"--version", "A.TXT"}, Action::usage_error, std::nullopt, false, UsageError::too_many_parameters, ""},
      {{"A.TXT", "B.TXT"}, Action::usage_error, std::nullopt, false, UsageError::too_many_parameters, ""},
  };
  for (const Case& c : cases) {
    // The false stands for a system other than Windows; the reading of /? on Windows has a test of
    // its own below.
    CommandLine line = parse_command_line(c.arguments, false);
    EXPECT_EQ(line.action, c.action) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.article, c.article) << "arguments: " << shown(c.arguments);
    // Checked for runs as well: --plain alone is the name of an article and must not switch the
    // preview's plain on.
    EXPECT_EQ(line.preview.plain, c.plain) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.error, c.error) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.message, c.message) << "arguments: " << shown(c.arguments);
  }
}

// An edit is a run whose edit field says what to do, so its action is Action::run. After a usage
// error edit must be none, even when the number itself was good, as in --withdraw 2 more.
TEST(CommandLine, EachEditTakesItsNumberAndItsFile) {
  using Action = CommandLine::Action;
  using Edit = CommandLine::Edit;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    Edit edit;
    // 0 for the edits that take no number. In the usage error rows the value is not compared.
    int number;
    // In this table --correct alone fills it, with the argument after the number.
    std::optional<std::string> article;
    UsageError error;
    std::string message_start;  // of an invalid_option's message
  };
  // These are beginnings of messages; the words that follow are left open.
  const std::string withdraw_needs = "quirel: --withdraw needs the article's number";
  const std::string correct_needs = "quirel: --correct needs the article's number";
  // The rows stand at the edges of the range: 99999 is taken, 0 and 100000 are refused. A
  // --correct without a file, or with an empty file name, gets the same message as one with a bad
  // number.
  const Case cases[] = {
      {{"--withdraw", "2"}, Action::run, Edit::withdraw, 2, std::nullopt, UsageError::none, ""},
      {{"--withdraw", "99999"}, Action::run, Edit::withdraw, 99999, std::nullopt, UsageError::none, ""},
      {{"--correct", "12", "fix.txt"}, Action::run, Edit::correct, 12, "fix.txt", UsageError::none, ""},
      {{"--recolour"}, Action::run, Edit::recolour, 0, std::nullopt, UsageError::none, ""},
      {{"--repair"}, Action::run, Edit::repair, 0, std::nullopt, UsageError::none, ""},
      // A number as --check lists them, and a file that is named.
      {{"--withdraw"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::invalid_option, withdraw_needs},
      {{"--withdraw", "0"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::invalid_option, withdraw_needs},
      {{"--withdraw", "100000"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::invalid_option,
       withdraw_needs},
      {{"--withdraw", "-1"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::invalid_option, withdraw_needs},
      {{"--correct", "2"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::invalid_option, correct_needs},
      {{"--correct", "2", ""}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::invalid_option,
       correct_needs},
      {{"--correct", "x", "fix.txt"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::invalid_option,
       correct_needs},
      // More than an edit takes is a run with too many.
      {{"--withdraw", "2", "more"}, Action::usage_error, Edit::none, 2, std::nullopt, UsageError::too_many_parameters,
       ""},
      {{"--correct", "2", "fix.txt", "more"}, Action::usage_error, Edit::none, 2, std::nullopt,
       UsageError::too_many_parameters, ""},
      {{"--recolour", "NEWS.CLR"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::too_many_parameters,
       ""},
      {{"--repair", "--repair"}, Action::usage_error, Edit::none, 0, std::nullopt, UsageError::too_many_parameters, ""},
  };
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(c.arguments, false);
    EXPECT_EQ(line.action, c.action) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.edit, c.edit) << "arguments: " << shown(c.arguments);
    // What a usage error leaves in edit_number is not fixed by this test.
    if (c.action == Action::run) {
      EXPECT_EQ(line.edit_number, c.number) << "arguments: " << shown(c.arguments);
    }
    EXPECT_EQ(line.article, c.article) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.error, c.error) << "arguments: " << shown(c.arguments);
    // Any message starts with the empty string, so for a row without message_start this line
    // proves nothing; the check after it demands an empty message there.
    EXPECT_TRUE(line.message.starts_with(c.message_start)) << "arguments: " << shown(c.arguments) << ": " << line.message;
    if (c.message_start.empty()) {
      EXPECT_EQ(line.message, "") << "arguments: " << shown(c.arguments);
    }
  }
}

// One table for both outcomes: a row with a message is held to the usage error and that message, a
// row without one to the preview's fields.
TEST(CommandLine, HtmlPageOfThePreviewWithItsTitle) {
  struct Case {
    std::vector<std::string> arguments;
    // Not compared in rows with a message, which is why html is false there although the arguments
    // hold --html.
    bool plain, html;
    std::string title;
    std::string message;  // a usage error when not empty
  } cases[] = {
      {{"--preview", "--html"}, false, true, "", ""},
      {{"--html", "--plain", "--preview"}, true, true, "", ""},
      {{"--preview", "--html", "--title", "Board <news>"}, false, true, "Board <news>", ""},
      // The title is the next argument whatever it looks like; the last one counts.
      {{"--preview", "--html", "--title", "--plain"}, false, true, "--plain", ""},
      {{"--preview", "--html", "--title", "A", "--title", ""}, false, true, "", ""},
      {{"--preview", "--html", "--title"}, false, false, "",
       "quirel: --title needs the page's title, as in: quirel --preview --html --title \"Board news\""},
      {{"--preview", "--title", "News"}, false, false, "",
       "quirel: --title is the title of the page of --preview --html or of the feed of --preview --atom"},
  };
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(c.arguments, false);
    // Choosing the branch by the message means that a usage error expected to have no message
    // cannot be put in this table.
    if (!c.message.empty()) {
      EXPECT_EQ(line.action, CommandLine::Action::usage_error) << "arguments: " << shown(c.arguments);
      EXPECT_EQ(line.message, c.message) << "arguments: " << shown(c.arguments);
      continue;
    }
    EXPECT_EQ(line.action, CommandLine::Action::preview) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.preview.plain, c.plain) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.preview.html, c.html) << "arguments: " << shown(c.arguments);
    // The row that gives A and then an empty title expects "": the later --title replaces the
    // earlier one even when it is empty.
    EXPECT_EQ(line.preview.title, c.title) << "arguments: " << shown(c.arguments);
  }
}

// The files for the web site: --output of a preview, --page and --feed of a
// run, each taking the argument after it.
TEST(CommandLine, FilesForTheWebSite) {
  using Action = CommandLine::Action;
  // This table fixes the action and the message alone. The values that the options carry are read
  // back after the loop from rows 0, 1, 6 and 7, picked by index, so a row added before one of
  // them or moved means changing those indices.
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    // Empty in the last row although it is a usage error, because A.TXT B.TXT is a matter of too
    // many parameters.
    std::string message;  // of a usage error
  } cases[] = {
      {{"--preview", "--atom", "--site", "https://b/n.html", "--title", "T", "--output", "n.atom"}, Action::preview, ""},
      {{"--preview", "--html", "--output", "--plain"}, Action::preview, ""},
      {{"--preview", "--html", "--atom"}, Action::usage_error, "quirel: --html and --atom make two files; give one of them"},
      {{"--preview", "--html", "--site", "x"}, Action::usage_error,
       "quirel: --site is for the links of the feed of --preview --atom"},
      {{"--preview", "--html", "--output"}, Action::usage_error,
       "quirel: --output needs the file to write, as in: quirel --preview --html --output news.html"},
      {{"--preview", "--html", "--output", ""}, Action::usage_error,
       "quirel: --output needs the file to write, as in: quirel --preview --html --output news.html"},
      {{"A.TXT", "--page", "p.html", "--feed", "f.atom", "--title", "T", "--site", "https://b/p.html"}, Action::run, ""},
      {{"--page", "p.html", "--post-from", "in"}, Action::post_from, ""},
      {{"--post-from", "in", "--feed", "f.atom"}, Action::post_from, ""},
      {{"--page", "p.html"}, Action::run, ""},
      {{"A.TXT", "--page"}, Action::usage_error,
       "quirel: --page needs a file, as in: quirel --page /var/www/html/news.html --feed /var/www/html/news.atom"},
      {{"--title", "T"}, Action::usage_error, "quirel: --title is the title of the page of --page and the feed of --feed"},
      {{"--page", "p.html", "--site", "x"}, Action::usage_error, "quirel: --site is for the links of the feed of --feed"},
      {{"--page", "x", "--feed", "x"}, Action::usage_error, "quirel: --page and --feed name one file; give each its own"},
      {{"A.TXT", "B.TXT", "--page", "p.html"}, Action::usage_error, ""},
  };
  // Several rows are about options that depend on one another: --title needs a page or a feed to
  // go with, --site needs a feed, and --page and --feed must not name the same file. --page by
  // itself is a run without an article.
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(c.arguments, false);
    EXPECT_EQ(line.action, c.action) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.message, c.message) << "arguments: " << shown(c.arguments);
  }
  // Row 0: each of the three options with a value must land in its own field, whatever their
  // order.
  CommandLine feed = parse_command_line(cases[0].arguments, false);
  EXPECT_TRUE(feed.preview.atom);
  EXPECT_EQ(feed.preview.site, "https://b/n.html");
  EXPECT_EQ(feed.preview.title, "T");
  EXPECT_EQ(feed.preview.output, "n.atom");
  // Row 1: the argument after --output is its file even when it is spelled like an option, so
  // --plain is a file name here.
  EXPECT_EQ(parse_command_line(cases[1].arguments, false).preview.output, "--plain");
  // Row 6: with a run the same --title and --site go to web instead of preview, and the values
  // after the options are not mistaken for further articles.
  CommandLine run = parse_command_line(cases[6].arguments, false);
  EXPECT_EQ(run.article, "A.TXT");
  EXPECT_EQ(run.web.page, "p.html");
  EXPECT_EQ(run.web.feed, "f.atom");
  EXPECT_EQ(run.web.title, "T");
  EXPECT_EQ(run.web.site, "https://b/p.html");
  // Row 7: --page may stand before --post-from. The folder goes to incoming, and the page to web
  // as in a run.
  CommandLine post = parse_command_line(cases[7].arguments, false);
  EXPECT_EQ(post.incoming, "in");
  EXPECT_EQ(post.web.page, "p.html");
}

// The second argument of parse_command_line is true for Windows. Elsewhere a slash begins an
// ordinary absolute path, so /? has to stay usable as the name of an article.
TEST(CommandLine, SlashQuestionMarkAsksForHelpOnWindowsOnly) {
  using Action = CommandLine::Action;
  EXPECT_EQ(parse_command_line({"/?"}, true).action, Action::help);
  CommandLine posix = parse_command_line({"/?"}, false);
  EXPECT_EQ(posix.action, Action::run);
  EXPECT_EQ(posix.article, "/?");
  // Like --help, /? counts as a request for help when it stands alone; with an article beside it
  // there are too many parameters.
  EXPECT_EQ(parse_command_line({"/?", "A.TXT"}, true).error, UsageError::too_many_parameters);
  // The other forms read the same on both systems.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"--help"}, {"A.TXT"}, {"--preview", "--plain"}, {"/h"}}) {
    // The two readings are compared with each other and not with fixed values, so /h in the list
    // makes sure that it does not become a help option on Windows alone.
    CommandLine windows = parse_command_line(arguments, true), other = parse_command_line(arguments, false);
    EXPECT_EQ(windows.action, other.action) << "arguments: " << shown(arguments);
    EXPECT_EQ(windows.article, other.article) << "arguments: " << shown(arguments);
  }
}

// Covers --post-from by itself, with --settle and behind --check. The folder is expected in
// incoming, and article must stay unset in each row.
TEST(CommandLine, PostFromTakesItsFolder) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    // A folder that was read stays here when a surplus argument follows it, as in incoming A.TXT.
    // After an invalid option it must be empty even if a folder was given, as with --settle 3601.
    std::string incoming;
    UsageError error;
    // Rows that leave it out expect 5, the value without --settle. A refused --settle therefore
    // has to leave 5 in place, while --settle 1 x, which fails for the surplus x, keeps the 1.
    int settle = 5;
  } cases[] = {
      {{"--post-from", "incoming"}, Action::post_from, "incoming", UsageError::none},
      {{"--post-from", "C:\\BBS\\IN"}, Action::post_from, "C:\\BBS\\IN", UsageError::none},
      {{"--post-from"}, Action::usage_error, "", UsageError::invalid_option},
      {{"--post-from", ""}, Action::usage_error, "", UsageError::invalid_option},
      {{"--post-from", "incoming", "A.TXT"}, Action::usage_error, "incoming", UsageError::too_many_parameters},
      // Only first: after an article it is one parameter too many.
      {{"A.TXT", "--post-from"}, Action::usage_error, "", UsageError::too_many_parameters},
      {{"--post-from", "incoming", "--settle", "0"}, Action::post_from, "incoming", UsageError::none, 0},
      {{"--post-from", "incoming", "--settle", "3600"}, Action::post_from, "incoming", UsageError::none, 3600},
      {{"--post-from", "incoming", "--settle", "3601"}, Action::usage_error, "", UsageError::invalid_option},
      {{"--post-from", "incoming", "--settle", "-1"}, Action::usage_error, "", UsageError::invalid_option},
      {{"--post-from", "incoming", "--settle", "5s"}, Action::usage_error, "", UsageError::invalid_option},
      {{"--post-from", "incoming", "--settle"}, Action::usage_error, "", UsageError::invalid_option},
      {{"--post-from", "incoming", "--settle", "1", "x"}, Action::usage_error, "incoming",
       UsageError::too_many_parameters, 1},
      {{"--check", "--post-from", "incoming"}, Action::check, "incoming", UsageError::none},
      {{"--check", "--post-from"}, Action::usage_error, "", UsageError::invalid_option},
      {{"--check", "--settle", "1"}, Action::usage_error, "", UsageError::invalid_option},
  };
  // The rows mark the limits of --settle: 0 and 3600 are taken, -1 and 3601 refused. The whole
  // argument must be a number, so 5s is an error and not 5.
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(c.arguments, false);
    EXPECT_EQ(line.action, c.action) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.incoming, c.incoming) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.error, c.error) << "arguments: " << shown(c.arguments);
    // Matters most for A.TXT --post-from, where an article came first and must not remain after
    // the error.
    EXPECT_EQ(line.article, std::nullopt) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.settle, c.settle) << "arguments: " << shown(c.arguments);
  }
}

// --log FILE goes with a run or a posting, anywhere among their arguments.
TEST(CommandLine, LogGoesWithARunOrAPosting) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    // The file of --log must not be taken for the article: --log quirel.log alone is a run with
    // none, and an article may stand before or after the pair.
    std::optional<std::string> article;
    // Kept along with too_many_parameters, so that this error can still be written to the file.
    // With invalid_option it must be empty, even when a file was given, as in --log q.log --check.
    std::string log;
    UsageError error;
  } cases[] = {
      {{"--log", "quirel.log"}, Action::run, std::nullopt, "quirel.log", UsageError::none},
      {{"--log", "quirel.log", "A.TXT"}, Action::run, "A.TXT", "quirel.log", UsageError::none},
      {{"A.TXT", "--log", "C:\\BBS\\NEWS\\quirel.log"}, Action::run, "A.TXT", "C:\\BBS\\NEWS\\quirel.log",
       UsageError::none},
      // The file is the next argument whatever it looks like; the last counts.
      {{"--log", "--help"}, Action::run, std::nullopt, "--help", UsageError::none},
      {{"--log", "a", "--log", "b"}, Action::run, std::nullopt, "b", UsageError::none},
      {{"--log", "q.log", "--post-from", "incoming"}, Action::post_from, std::nullopt, "q.log", UsageError::none},
      {{"--post-from", "incoming", "--log", "q.log"}, Action::post_from, std::nullopt, "q.log", UsageError::none},
      // Too many parameters are reported in the log too.
      {{"A.TXT", "--log", "q.log", "B.TXT"}, Action::usage_error, std::nullopt, "q.log",
       UsageError::too_many_parameters},
      {{"--log"}, Action::usage_error, std::nullopt, "", UsageError::invalid_option},
      {{"A.TXT", "--log", ""}, Action::usage_error, std::nullopt, "", UsageError::invalid_option},
      {{"--log", "q.log", "--check"}, Action::usage_error, std::nullopt, "", UsageError::invalid_option},
      {{"--preview", "--log", "q.log"}, Action::usage_error, std::nullopt, "", UsageError::invalid_option},
      {{"--version", "--log", "q.log"}, Action::usage_error, std::nullopt, "", UsageError::invalid_option},
      {{"--log", "q.log", "--post-from"}, Action::usage_error, std::nullopt, "", UsageError::invalid_option},
  };
  // --log --help shows the order of reading: the argument after --log is used up as its file
  // before it could count as a request for help, so the line is a run.
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(c.arguments, false);
    EXPECT_EQ(line.action, c.action) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.article, c.article) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.log, c.log) << "arguments: " << shown(c.arguments);
    EXPECT_EQ(line.error, c.error) << "arguments: " << shown(c.arguments);
    // The wording is left open here. It is enough that the message names some option, recognised
    // by its two hyphens, so an invalid option without any message fails.
    if (c.error == UsageError::invalid_option) {
      EXPECT_NE(line.message.find("--"), std::string::npos) << line.message;
    }
  }
}

}  // namespace
}  // namespace quirel

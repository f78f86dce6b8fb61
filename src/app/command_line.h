// The command line of quirel, read in this one place: the arguments become
// one CommandLine value, which the run driver acts on. An option is added
// here, to parse_command_line and to usage_text, and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirel {

// What quirel --preview shows.
struct PreviewOptions {
  bool plain = false;  // the plain newspaper, not the colour one
  bool html = false;   // a web page of it, not the terminal's text
  bool atom = false;   // the Atom feed of the plain newspaper
  std::string title;   // with html or atom: the title (--title), empty for the default
  std::string site;    // with atom: the address of the page (--site), or empty
  std::string output;  // the file to write (--output) instead of standard output, or empty
};

// The files a run that changes the newspapers writes for the web site once
// they are in place: the page of the colour newspaper and the feed, each
// empty when not asked for.
struct WebOutputs {
  std::string page;   // --page FILE
  std::string feed;   // --feed FILE
  std::string title;  // --title TEXT, of both
  std::string site;   // --site URL: where the page is on the web, for the feed's links
};

// A command line that asks for nothing quirel can do.
enum class UsageError {
  none,
  // More than one argument for a run: reported after the banner, as the
  // run's status message.
  too_many_parameters,
  // Any other: `message` says what, on standard error, with no banner.
  invalid_option,
};

struct CommandLine {
  enum class Action { run, post_from, preview, check, help, version, usage_error };
  Action action = Action::run;
  std::optional<std::string> article;  // run: the article to post; none: refresh only
  std::string incoming;                // post_from: the folder the articles wait in; check: one to look at too
  int settle = 5;                      // post_from: the seconds an article must stand unchanged
  PreviewOptions preview;              // preview
  WebOutputs web;                      // run, post_from
  UsageError error = UsageError::none; // usage_error
  std::string message;                 // usage_error with invalid_option: one line, no line end
  std::string log;                     // run, post_from: the run's log (--log FILE), empty for none
  // run: an article of the newspaper to take out (--withdraw N) or to give
  // `article`'s headline and body (--correct N FILE), numbered from the top
  enum class Edit { none, withdraw, correct, recolour, repair };
  Edit edit = Edit::none;
  int edit_number = 0;
};

// Reads the arguments (the program name not included), by the conventions
// of Windows where `windows` is true:
// - "--help" or "-h" alone, and on Windows "/?" alone: help; "--version"
//   alone: version; "--check" alone: a check of the configuration and the
//   newspapers that changes nothing, "--check --post-from DIR" of the
//   incoming folder DIR too; with anything else after it, a usage error;
// - "--preview" anywhere among them: a preview, every other argument being
//   "--plain", "--html", "--atom" (not with "--html"), "--title TEXT" (with
//   "--html" or "--atom"), "--site URL" (with "--atom") or "--output FILE";
//   the last one given counts;
// - "--post-from DIR" first: posting every article waiting in DIR, then
//   perhaps "--settle SECONDS" (0 to 3600); without DIR (or an empty one),
//   or a --settle without its whole number, a usage error, with more after
//   it too many parameters;
// - "--withdraw N" or "--correct N FILE" first: a run that takes article N
//   (1 the newest, as --check numbers them) out of the newspaper, or gives
//   it FILE's headline and body; N is a whole number from 1 on;
// - "--repair" alone first: a run that makes the pair whole again;
// - "--log FILE" anywhere, with a run or --post-from only: the run's log
//   (the last one given counts), taken out before the rest is read;
// - otherwise no argument: a refresh; one: the article to post (whatever it
//   looks like: an article whose name begins with '-' may be given as
//   ./-name); more: too many parameters;
// - on a run or "--post-from", anywhere: "--page FILE", "--feed FILE", and
//   with either of them "--title TEXT", with "--feed" "--site URL"; each
//   takes the argument after it, which must not be empty.
CommandLine parse_command_line(const std::vector<std::string>& arguments, bool windows);

// The text of --help.
extern const std::string_view usage_text;

}  // namespace quirel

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
  std::string title;   // with html: the page's title (--title), empty for the default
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
  std::string incoming;                // post_from: the folder the articles wait in
  PreviewOptions preview;              // preview
  UsageError error = UsageError::none; // usage_error
  std::string message;                 // usage_error with invalid_option: one line, no line end
  std::string log;                     // run, post_from: the run's log (--log FILE), empty for none
};

// Reads the arguments (the program name not included), by the conventions
// of Windows where `windows` is true:
// - "--help" or "-h" alone, and on Windows "/?" alone: help; "--version"
//   alone: version; "--check" alone: a check of the configuration and the
//   newspapers that changes nothing; with more after it, a usage error;
// - "--preview" anywhere among them: a preview, every other argument being
//   "--plain", "--html" or "--title TEXT" (with "--html" only; the last one
//   given counts);
// - "--post-from DIR" first: posting every article waiting in DIR; without
//   DIR (or an empty one) a usage error, with more after it too many
//   parameters;
// - "--log FILE" anywhere, with a run or --post-from only: the run's log
//   (the last one given counts), taken out before the rest is read;
// - otherwise no argument: a refresh; one: the article to post (whatever it
//   looks like: an article whose name begins with '-' may be given as
//   ./-name); more: too many parameters.
CommandLine parse_command_line(const std::vector<std::string>& arguments, bool windows);

// The text of --help.
extern const std::string_view usage_text;

}  // namespace quirel

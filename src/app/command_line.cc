#include "app/command_line.h"

#include <algorithm>

namespace quirel {
namespace {

CommandLine action(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

CommandLine invalid(std::string message) {
  CommandLine line = action(CommandLine::Action::usage_error);
  line.error = UsageError::invalid_option;
  line.message = std::move(message);
  return line;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

CommandLine preview(const std::vector<std::string>& arguments) {
  CommandLine line = action(CommandLine::Action::preview);
  for (const std::string& argument : arguments) {
    if (argument == "--plain") {
      line.preview.plain = true;
    } else if (argument != "--preview") {
      return invalid("quirel: --preview takes no argument but --plain, not " + quoted(argument));
    }
  }
  return line;
}

}  // namespace

const std::string_view usage_text =
    "Usage: quirel [ARTICLE]\n"
    "\n"
    "Puts the article ARTICLE (a text file whose first line is the headline)\n"
    "on top of the newspaper pair named in QUIREL.CFG in the working directory,\n"
    "carries the older articles over and drops those older than the days to\n"
    "keep. Without ARTICLE the newspapers are only refreshed.\n"
    "\n"
    "  -h, --help     show this help and exit (on Windows also /?)\n"
    "      --version  show the version and exit\n"
    "      --preview  show the colour newspaper in UTF-8 on this terminal, as\n"
    "                 callers see it (page it with: quirel --preview | less -R)\n"
    "      --preview --plain  the same for the plain newspaper\n"
    "\n"
    "An article whose name begins with '-' is given as ./-name.\n"
    "Exit status:\n"
    "  0  a complete run\n"
    "  1  an error; both newspapers stay as they were\n"
    "  3  committed but not finished: the article is posted (do not post it\n"
    "     again) and the next run puts the new newspapers in place\n";

CommandLine parse_command_line(const std::vector<std::string>& arguments, bool windows) {
  // "/?" names no file on Windows; elsewhere it is a path like any other.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h" || (windows && arguments[0] == "/?")))
    return action(CommandLine::Action::help);
  if (arguments.size() == 1 && arguments[0] == "--version") return action(CommandLine::Action::version);
  if (std::find(arguments.begin(), arguments.end(), "--preview") != arguments.end()) return preview(arguments);

  CommandLine line = action(CommandLine::Action::run);
  if (arguments.size() > 1) {
    line.action = CommandLine::Action::usage_error;
    line.error = UsageError::too_many_parameters;
  } else if (arguments.size() == 1) {
    line.article = arguments[0];
  }
  return line;
}

}  // namespace quirel

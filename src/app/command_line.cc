/*
 * Turns the argument list into one CommandLine value in layers: first --log is taken out wherever
 * it stands, then help, version, check and preview are recognised, then the web outputs are taken
 * out of a run, and last the leading argument decides between an edit, a post and a single
 * article. A layer either finishes the line or hands on what it did not use. Options allowed
 * anywhere must be gone before the last layer, because that one goes by position. Nothing is
 * printed and no file is touched here: errors travel back inside the returned value.
 */
#include "app/command_line.h"

#include <algorithm>
#include <optional>

namespace quirel {
namespace {

// The other fields keep their defaults, so error stays none and settle stays 5 until a caller sets
// them.
CommandLine action(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

// Sets the action and the error together, so that a caller testing either one sees the failure.
// The message gets no line end.
CommandLine invalid(std::string message) {
  CommandLine line = action(CommandLine::Action::usage_error);
  line.error = UsageError::invalid_option;
  line.message = std::move(message);
  return line;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A whole number of seconds from 0 to 3600, in decimal digits only.
bool settle_seconds(const std::string& text, int* seconds) {
  // Four digits at most keep the value at 9999 or below, so the sum cannot overflow. Leading zeros
  // count as digits: "0005" is 5, while "00005" is refused.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The result is written only after the last test, so a refused text leaves the caller's number
  // as it was.
  if (value > 3600) return false;
  *seconds = value;
  return true;
}

constexpr std::string_view title_example = "quirel --preview --html --title \"Board news\"";

// The value of the option at arguments[*i], which follows it; none when it
// is missing or empty.
std::optional<std::string> value_of(const std::vector<std::string>& arguments, std::size_t* i) {
  // Needs *i to be a valid index. On success *i moves onto the value, so that the caller's own ++i
  // steps past it; on failure it stays. The value is taken whatever it looks like: after --page,
  // the argument --feed would be the file's name.
  if (*i + 1 == arguments.size() || arguments[*i + 1].empty()) return std::nullopt;
  return arguments[++*i];
}

// Collects the options in one pass and checks how they combine only afterwards, since they may
// come in any order: --title may stand before the --html that allows it. A repeated option
// overwrites the earlier value.
CommandLine preview(const std::vector<std::string>& arguments) {
  CommandLine line = action(CommandLine::Action::preview);
  // These remember that the option was given. The title alone could not tell, because an empty one
  // is accepted and looks like none.
  bool titled = false, sited = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--plain") {
      line.preview.plain = true;
    } else if (argument == "--html") {
      line.preview.html = true;
    } else if (argument == "--atom") {
      line.preview.atom = true;
    } else if (argument == "--title") {
      // Does not go through value_of, because an empty title is allowed here and means the default
      // one. Only a missing argument is an error.
      if (i + 1 == arguments.size())
        return invalid("quirel: --title needs the page's title, as in: " + std::string(title_example));
      line.preview.title = arguments[++i];
      titled = true;
    } else if (argument == "--site") {
      std::optional<std::string> site = value_of(arguments, &i);
      if (!site)
        return invalid("quirel: --site needs the address of the page, as in: quirel --preview --atom --site "
                       "https://bbs.example.org/news.html");
      line.preview.site = *site;
      sited = true;
    } else if (argument == "--output") {
      std::optional<std::string> output = value_of(arguments, &i);
      if (!output) return invalid("quirel: --output needs the file to write, as in: quirel --preview --html --output news.html");
      line.preview.output = *output;
    } else if (argument != "--preview") {
      // Also reached by an article's name and by options of a run, such as --page, since the whole
      // line belongs to the preview once --preview is in it.
      return invalid("quirel: --preview takes no argument but --plain, --html, --atom, --title TEXT, --site URL and "
                     "--output FILE, not " +
                     quoted(argument));
    }
  }
  // Only these two exclude each other; --plain may go with either, and --output needs neither.
  if (line.preview.html && line.preview.atom) return invalid("quirel: --html and --atom make two files; give one of them");
  if (titled && !line.preview.html && !line.preview.atom)
    return invalid("quirel: --title is the title of the page of --preview --html or of the feed of --preview --atom");
  if (sited && !line.preview.atom) return invalid("quirel: --site is for the links of the feed of --preview --atom");
  return line;
}

// Takes --page, --feed, --title and --site out of a run's arguments.
std::optional<CommandLine> web_outputs(std::vector<std::string>* arguments, WebOutputs* web) {
  // Gathers what is no web option, in its old order, so that the argument that decides the run
  // comes first even when web options stood before it: "--page p.html --withdraw 2" leaves
  // "--withdraw 2".
  std::vector<std::string> rest;
  bool titled = false, sited = false;
  for (std::size_t i = 0; i < arguments->size(); ++i) {
    const std::string& argument = (*arguments)[i];
    // Picks the field that the option fills; null means the argument is not a web option and is
    // handed on.
    std::string* value = argument == "--page"    ? &web->page
                         : argument == "--feed"  ? &web->feed
                         : argument == "--title" ? &web->title
                         : argument == "--site"  ? &web->site
                                                 : nullptr;
    if (!value) {
      rest.push_back(argument);
      continue;
    }
    // Moves i onto the value, but argument still refers to the option's own element, so the
    // message and the two flags below can go on testing its name. This relies on the vector not
    // changing inside the loop.
    std::optional<std::string> given = value_of(*arguments, &i);
    if (!given)
      return invalid("quirel: " + argument + " needs a " + (argument == "--site" ? "URL" : argument == "--title" ? "title" : "file") +
                     ", as in: quirel --page /var/www/html/news.html --feed /var/www/html/news.atom");
    *value = *given;
    titled = titled || argument == "--title";
    sited = sited || argument == "--site";
  }
  // Asked after the loop, since --title may come before the --page or --feed that it belongs to.
  if (titled && web->page.empty() && web->feed.empty())
    return invalid("quirel: --title is the title of the page of --page and the feed of --feed");
  if (sited && web->feed.empty()) return invalid("quirel: --site is for the links of the feed of --feed");
  // Both are empty when neither was asked for, so equality counts only once the page is known to
  // have a name.
  if (!web->page.empty() && web->page == web->feed)
    return invalid("quirel: --page and --feed name one file; give each its own");
  // The caller's arguments change only here, on success, where the empty optional means that
  // nothing was wrong. On an error they stay complete, though web may be partly filled by then.
  arguments->swap(rest);
  return std::nullopt;
}

// An article's number as --check lists them: 1 to 99999, in decimal digits.
bool article_number(const std::string& text, int* number) {
  // Five digits cannot exceed 99999, so the upper bound needs no test of its own. Leading zeros
  // pass: "007" is article 7.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Articles are numbered from 1, so "0" and "000" are refused here.
  if (value == 0) return false;
  *number = value;
  return true;
}

// A run's line with more arguments than it takes.
CommandLine too_many_parameters(CommandLine line) {
  // Works on a copy that keeps what was read so far, such as the web outputs. The message stays
  // empty, as this error is reported by a status message and not by a text made here.
  line.action = CommandLine::Action::usage_error;
  line.error = UsageError::too_many_parameters;
  return line;
}

// The edits of the pair: each the first argument, with the article's number
// and a file after it where it takes them.
struct EditOption {
  const char* name;
  CommandLine::Edit edit;
  bool numbered;       // takes the article's number
  bool file;           // and then a file
  const char* needs;   // what is said when they are missing
};

// The two flags give the number of arguments that run_line expects: 2 for --withdraw, 3 for
// --correct and 1 for the others. A row without either flag can leave its text empty, since
// nothing can be missing. A row with a file must also be numbered, because run_line reads the file
// from the third place.
constexpr EditOption edit_options[] = {
    {"--withdraw", CommandLine::Edit::withdraw, true, false,
     "quirel: --withdraw needs the article's number, as --check lists them, as in: quirel --withdraw 2"},
    {"--correct", CommandLine::Edit::correct, true, true,
     "quirel: --correct needs the article's number, as --check lists them, and the file with its new headline and "
     "body, as in: quirel --correct 2 fixed.txt"},
    {"--recolour", CommandLine::Edit::recolour, false, false, ""},
    {"--repair", CommandLine::Edit::repair, false, false, ""},
};

// The rest of a run's arguments, once the web outputs are taken out.
CommandLine run_line(CommandLine line, const std::vector<std::string>& args) {
  // An edit counts only as the first argument. Further back its name is an ordinary argument, and
  // the line ends as too many parameters.
  for (const EditOption& option : edit_options) {
    if (args.empty() || args[0] != option.name) continue;
    const std::size_t count = 1 + std::size_t{option.numbered} + std::size_t{option.file};
    // The size is tested first, so that the second and third arguments exist when they are read.
    // article_number writes straight into the line, which is dropped if the file then proves
    // empty.
    if (args.size() < count || (option.numbered && !article_number(args[1], &line.edit_number)) ||
        (option.file && args[2].empty()))
      return invalid(option.needs);
    // Extra arguments are looked at only once the needed ones are right, so "--withdraw x y" is
    // told about its number and "--withdraw 2 y" about too many parameters.
    if (args.size() > count) return too_many_parameters(line);
    line.edit = option.edit;
    if (option.file) line.article = args[2];
    return line;
  }
  if (!args.empty() && args[0] == "--post-from") {
    if (args.size() < 2 || args[1].empty())
      return invalid("quirel: --post-from needs the folder the articles wait in, as in: quirel --post-from incoming");
    // Counts the arguments used up: 2 for the option and its folder, 4 with --settle and its
    // seconds. So "--post-from in a.txt" has 3 where 2 are used, and is too many.
    std::size_t used = 2;
    if (args.size() > 2 && args[2] == "--settle") {
      // Covers a missing number and a bad one alike. Without --settle the line keeps its default.
      if (args.size() < 4 || !settle_seconds(args[3], &line.settle))
        return invalid("quirel: --settle needs the seconds an article must stand unchanged (0 to 3600), as in: "
                       "quirel --post-from incoming --settle 5");
      used = 4;
    }
    line.incoming = args[1];
    if (args.size() > used) return too_many_parameters(line);
    line.action = CommandLine::Action::post_from;
    return line;
  }
  // What is left is a plain run. One argument is the article even if it looks like a misspelt
  // option; with none, article stays unset, which asks for a refresh.
  if (args.size() > 1) return too_many_parameters(line);
  if (args.size() == 1) line.article = args[0];
  return line;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be local to this file. For the same reason it stands between the two
// unnamed namespaces and not inside one.
const std::string_view usage_text =
    "Usage: quirel [ARTICLE]\n"
    "       quirel --post-from DIR [--settle SECONDS]\n"
    "       quirel --check [--post-from DIR]\n"
    "       quirel --withdraw N | --correct N FILE\n"
    "       quirel --recolour\n"
    "       quirel --repair\n"
    "\n"
    "Puts the article ARTICLE (a text file whose first line is the headline)\n"
    "on top of the newspaper pair named in QUIREL.CFG in the working directory,\n"
    "carries the older articles over and drops those older than the days to\n"
    "keep. Without ARTICLE the newspapers are only refreshed.\n"
    "\n"
    "  -h, --help     show this help and exit (on Windows also /?)\n"
    "      --version  show the version and exit\n"
    "      --post-from DIR  post every article waiting in DIR (its *.txt files,\n"
    "                 oldest first, so the newest ends on top), one run each,\n"
    "                 and move each into DIR/posted (made like DIR when\n"
    "                 missing; it must be on DIR's disk) under its name with\n"
    "                 the date and time added, as in\n"
    "                 incoming/posted/MEETING-20261222-1005.TXT. The move is\n"
    "                 part of the run's commit, so each article reaches the\n"
    "                 newspaper exactly once, even after a crash or power cut.\n"
    "                 DIR is taken as an upload area: a symbolic link, a file\n"
    "                 with another name (hard link), anything but a plain\n"
    "                 file, QUIREL's own files and files that are no text are\n"
    "                 refused and left waiting, as is an unreadable article,\n"
    "                 and the exit status is then 1. An empty article is left\n"
    "                 waiting. With nothing waiting the newspapers are left\n"
    "                 as they are.\n"
    "      --settle SECONDS  with --post-from: post an article only once it has\n"
    "                 stood unchanged this long and no writer holds it open\n"
    "                 (default 5; 0 where finished files are moved in); one\n"
    "                 still being written is waited for up to a minute, then\n"
    "                 left for a later run\n"
    "      --log FILE  with a run or --post-from: add each line the run writes\n"
    "                 off a terminal (warnings, messages, the summary, errors)\n"
    "                 to the end of FILE, made when missing, after the date and\n"
    "                 time, one append a line, so that runs at once can share\n"
    "                 FILE. A log that cannot be written is said on standard\n"
    "                 error at the end and changes neither the run nor its exit\n"
    "                 status\n"
    "      --preview  show the colour newspaper in UTF-8 on this terminal, as\n"
    "                 callers see it (page it with: quirel --preview | less -R)\n"
    "      --preview --plain  the same for the plain newspaper\n"
    "      --html     with --preview (and --plain): write the newspaper as one web\n"
    "                 page (HTML5, UTF-8, its styles inside, no script) to\n"
    "                 standard output, in the colours callers see\n"
    "      --atom     with --preview: write the newspaper as an Atom feed, one entry\n"
    "                 per article, newest first\n"
    "      --title TEXT  with --html or --atom: the title (default: Newspaper)\n"
    "      --site URL  with --atom: the address of the page on the web site; each\n"
    "                 entry then links to its article there\n"
    "      --output FILE  with --preview: write FILE instead of standard output,\n"
    "                 as the newspapers are written: a new file beside it,\n"
    "                 synced, then renamed over the old one, so that a web server\n"
    "                 never serves half a page\n"
    "      --page FILE  on a run that changes the newspapers (also --post-from):\n"
    "                 once they are in place, write the web page of the colour\n"
    "                 newspaper to FILE as --output does\n"
    "      --feed FILE  likewise the Atom feed (with --title and --site as above)\n"
    "      --withdraw N  take article N (1 the newest, as --check numbers them)\n"
    "                 out of both newspapers, through the same safe replacement\n"
    "                 as a run; like a refresh it also drops expired articles\n"
    "      --correct N FILE  give article N the headline and body of FILE (read\n"
    "                 as a new article is), keeping its date, time and place\n"
    "      --recolour  write the colour newspaper's boxes, headlines, dates and\n"
    "                 bodies anew in the colours of QUIREL.CFG, keeping each\n"
    "                 article's text and own sequences; the plain one stays\n"
    "      --repair   make a pair out of step whole again: a newspaper missing,\n"
    "                 empty or cut short is rebuilt from the other, else the\n"
    "                 colour one from the plain one; text it held that the\n"
    "                 rebuilt one lacks is kept in a file beside it\n"
    "      --check    read QUIREL.CFG and the newspapers and say what the next\n"
    "                 run would do: the settings and their warnings, where the\n"
    "                 newspapers are, each article with its age and whether it\n"
    "                 is kept or dropped, and whether the pair is in step. It\n"
    "                 changes nothing and takes no lock; with --post-from DIR\n"
    "                 also what waits in DIR and what a post would refuse.\n"
    "                 Exit status 0: a run would succeed; 2: it would succeed\n"
    "                 with warnings, or the pair is out of step; 1: it would\n"
    "                 fail, with its message\n"
    "\n"
    "An article whose name begins with '-' is given as ./-name.\n"
    "Exit status:\n"
    "  0    a complete run; --check: a run now would succeed\n"
    "  1    an error; both newspapers stay as they were (with --post-from: the\n"
    "       articles before it stay posted, the rest wait; after a refused\n"
    "       article every other one was posted)\n"
    "  2    --check only: a run would succeed, with warnings, or the pair is\n"
    "       out of step\n"
    "  3    committed but not finished: the article is posted (do not post it\n"
    "       again) and the next run puts the new newspapers in place\n"
    "  4    the new newspapers are in place (the article is posted), but the\n"
    "       page or the feed of --page or --feed could not be written\n"
    "  130  stopped by Ctrl+C\n"
    "  143  stopped by a service stop, a shutdown, a hangup or a closed window\n"
    "       (SIGTERM, SIGHUP, Ctrl+Break)\n"
    "  After 130 or 143 the newspapers are as they were, or the article is\n"
    "  posted when the run says the next run completes the replacement.\n";

namespace {

// Expects --log to be gone already. Help and version count only when alone: "--version x" falls
// through to the run and ends there as too many parameters. A leading --check is tested before
// --preview, so "--check --preview" is an error of the check.
CommandLine parse_without_log(const std::vector<std::string>& arguments, bool windows) {
  // "/?" names no file on Windows; elsewhere it is a path like any other.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h" || (windows && arguments[0] == "/?")))
    return action(CommandLine::Action::help);
  if (arguments.size() == 1 && arguments[0] == "--version") return action(CommandLine::Action::version);
  if (!arguments.empty() && arguments[0] == "--check") {
    if (arguments.size() == 1) return action(CommandLine::Action::check);
    if (arguments.size() == 3 && arguments[1] == "--post-from" && !arguments[2].empty()) {
      CommandLine line = action(CommandLine::Action::check);
      line.incoming = arguments[2];
      return line;
    }
    // A second argument is sure to exist here, since --check alone has returned above.
    return invalid("quirel: --check takes no argument but --post-from DIR, not " + quoted(arguments[1]));
  }
  // Comes before web_outputs, so that --title and --site beside --preview fill the preview's
  // options and not those of a run.
  if (std::find(arguments.begin(), arguments.end(), "--preview") != arguments.end()) return preview(arguments);

  CommandLine line = action(CommandLine::Action::run);
  // A copy, because web_outputs takes its options out of the list it is given.
  std::vector<std::string> given = arguments;
  if (std::optional<CommandLine> wrong = web_outputs(&given, &line.web)) return *wrong;
  return run_line(std::move(line), given);
}

}  // namespace

// Takes out --log, has the rest parsed as if it had not been there, and only then decides whether
// a log suits the result.
CommandLine parse_command_line(const std::vector<std::string>& arguments, bool windows) {
  std::vector<std::string> rest;
  std::optional<std::string> log;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Matched before any other option, so --log is not taken as another option's value: "--page
    // --log run.log" leaves --page without a file.
    if (arguments[i] != "--log") {
      rest.push_back(arguments[i]);
    } else if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
      return invalid("quirel: --log needs the file to add the run's lines to, as in: quirel --log quirel.log ARTICLE");
    } else {
      log = arguments[++i];
    }
  }
  CommandLine line = parse_without_log(rest, windows);
  if (!log) return line;
  // Too many parameters arises only from a run's line, so it counts as one and keeps its log.
  const bool runs = line.action == CommandLine::Action::run || line.action == CommandLine::Action::post_from ||
                    line.error == UsageError::too_many_parameters;
  // An invalid option keeps its own message, which says more than the one about --log. Past this
  // line, not being a run means help, version, check or preview.
  if (line.action == CommandLine::Action::usage_error && !runs) return line;
  if (!runs) return invalid("quirel: --log goes with a run or --post-from only");
  line.log = *log;
  return line;
}

}  // namespace quirel

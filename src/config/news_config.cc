#include "config/news_config.h"

#include "config/config_warnings.h"
#include "platform/file_stream.h"
#include "platform/text_reader.h"
#include "text/string_helpers.h"
#include "text/utf8_article.h"

namespace quirel {
namespace {

// The line's text: a zero byte ends it, as it ends every text of the system.
std::string text_of(std::string line) {
  std::size_t zero = line.find('\0');
  if (zero != std::string::npos) line.resize(zero);
  return line;
}

// On Windows a path may be given in double quotes; no file name there can
// hold one.
std::string path_of(std::string line, bool quotes_are_syntax) {
  if (quotes_are_syntax && line.size() >= 2 && line.front() == '"' && line.back() == '"')
    return line.substr(1, line.size() - 2);
  return line;
}

// Path lines in UTF-8 (as today's editors save them) are used as written;
// any others are in the system's own code page.
void adapt_to_code_page(Env* env, NewsConfig* config) {
  Utf8Check encoding;
  encoding.feed(config->plain_path + "\n" + config->colour_path + "\n");
  if (encoding.is_utf8()) return;
  config->plain_path = env->path_from_code_page(config->plain_path);
  config->colour_path = env->path_from_code_page(config->colour_path);
}

bool flag_of(const std::string& line) { return line == "Y" || line == "y"; }

std::int16_t colour_of(bool present, const std::string& line) {
  if (!present) return default_colour;
  std::int16_t value = decimal_value(line);
  return value > 8 ? default_colour : value;
}

}  // namespace

bool read_config(Env* env, const std::string& path, NewsConfig* config, Status* error,
                 std::vector<std::string>* warnings) {
  FileId file = no_file;
  Status status = env->open_read(path, &file);
  if (!status.ok()) {
    *error = status.about(path);
    return false;
  }
  NewsConfig result;
  bool read = false;
  {
    FileSource source(env, file);
    read = read_config(&source, env->windows_conventions(), &result, error, warnings);
  }
  Status closed = env->close(file);
  if (!read) {
    *error = error->about(path);
    return false;
  }
  if (!closed.ok()) {
    *error = closed.about(path);
    return false;
  }
  if (warnings)
    for (std::string& warning : *warnings) warning = path + " " + warning;
  adapt_to_code_page(env, &result);
  *config = result;
  return true;
}

bool read_config(ByteSource* source, bool windows_conventions, NewsConfig* config, Status* error,
                 std::vector<std::string>* warnings) {
  TextReader reader(source);
  std::string lines[13];
  bool present[13] = {};
  for (int i = 0; i < 13; ++i) {
    present[i] = reader.read_line(&lines[i]);
    if (present[i]) lines[i] = text_of(std::move(lines[i]));
  }
  if (reader.failed()) {
    *error = reader.error();
    return false;
  }

  NewsConfig result;
  result.plain_path = path_of(lines[0], windows_conventions);
  result.colour_path = path_of(lines[1], windows_conventions);
  result.clear_screen_flag = flag_of(lines[2]);
  result.end_mark_flag = flag_of(lines[3]);
  ColourPair* pairs[] = {&result.box, &result.headline, &result.date_line, &result.body};
  for (int p = 0; p < 4; ++p) {
    pairs[p]->background = colour_of(present[4 + 2 * p], lines[4 + 2 * p]);
    pairs[p]->foreground = colour_of(present[5 + 2 * p], lines[5 + 2 * p]);
  }
  result.keep_days = decimal_value(lines[12]);
  *config = result;
  if (warnings) {
    std::vector<std::string> read(lines, lines + 13);
    while (!read.empty() && !present[read.size() - 1]) read.pop_back();
    // A line after the settings is looked for only when warnings are asked
    // for; blank lines at the end are no slip.
    int beyond = 0;
    std::string text;
    if (read.size() == 13) {
      for (int number = 14; reader.read_line(&text); ++number) {
        if (text.find_first_not_of(" \t") != std::string::npos) {
          beyond = number;
          break;
        }
        text.clear();
      }
    }
    *warnings = config_warnings(read, result, beyond, text_of(text));
  }
  return true;
}

}  // namespace quirel

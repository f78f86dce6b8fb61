#include "config/read_config.h"

#include <string_view>

#include "config/config_warnings.h"
#include "config/settings.h"
#include "io/text_reader.h"
#include "platform/file_stream.h"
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

// Path lines in UTF-8 (as today's editors save them) are used as written;
// any others are in the system's own code page.
void adapt_to_code_page(Env* env, NewsConfig* config) {
  Utf8Check encoding;
  encoding.feed(config->plain_path + "\n" + config->colour_path + "\n");
  if (encoding.is_utf8()) return;
  config->plain_path = env->path_from_code_page(config->plain_path);
  config->colour_path = env->path_from_code_page(config->colour_path);
}

// Notepad starts a UTF-8 file with a byte-order mark; PowerShell's Out-File
// writes UTF-16, which no line of the file survives.
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16_marks[] = {"\xFF\xFE", "\xFE\xFF"};

// The most of a faulty line that a reason quotes.
constexpr std::size_t quoted_limit = 20;

std::string quoted(const std::string& line) {
  if (line.size() <= quoted_limit) return "\"" + line + "\"";
  return "\"" + line.substr(0, quoted_limit) + "...\"";
}

// Why the lines cannot be taken for settings, or "" when they can: a file
// in UTF-16, an empty newspaper path, or a days line without a number (the
// next run would drop every article but today's). A days line that is
// missing altogether keeps 0.
std::string refusal(std::string_view name, const std::string lines[], const bool present[],
                    const NewsConfig& config) {
  const std::string path(name);
  for (std::string_view mark : utf16_marks)
    if (lines[0].starts_with(mark))
      return path + " is saved in UTF-16; save it as ANSI or UTF-8 (Notepad: Save As, Encoding; PowerShell: " +
             "Out-File -Encoding ascii)";
  for (int i = 0; i < setting_count; ++i) {
    const Setting& setting = settings[i];
    const std::string at = path + " line " + std::to_string(setting.line) + ": ";
    if (setting.kind == Setting::Kind::path && (config.*setting.path).empty())
      return at + "no path of the " + setting.name;
    if (setting.kind == Setting::Kind::days && present[i] && !decimal_number(lines[i]))
      return at + "no number in " + quoted(lines[i]);
  }
  return "";
}

}  // namespace

Status read_config(Env* env, const std::string& path, NewsConfig* config, std::vector<std::string>* warnings) {
  File file;
  Status status = File::open_read(env, path, &file);
  if (!status.ok()) return status.about(path);
  NewsConfig result;
  {
    FileSource source(&file);
    status = read_config(&source, path, env->windows_conventions(), &result, warnings);
  }
  // Only read, but a close that fails says the file may not be what was
  // read (a network share).
  Status closed = file.close();
  if (!status.ok()) return status;
  if (!closed.ok()) return closed.about(path);
  if (warnings)
    for (std::string& warning : *warnings) warning = path + " " + warning;
  adapt_to_code_page(env, &result);
  *config = result;
  return Status();
}

Status read_config(ByteSource* source, std::string_view name, bool windows_conventions, NewsConfig* config,
                   std::vector<std::string>* warnings) {
  TextReader reader(source);
  std::string lines[setting_count];
  bool present[setting_count] = {};
  for (int i = 0; i < setting_count; ++i) {
    present[i] = reader.read_line(&lines[i]);
    if (i == 0 && lines[0].starts_with(utf8_mark)) lines[0].erase(0, utf8_mark.size());
    if (present[i]) lines[i] = text_of(std::move(lines[i]));
  }
  if (reader.failed()) return reader.error().about(name);

  NewsConfig result;
  for (int i = 0; i < setting_count; ++i) read_setting(settings[i], present[i], lines[i], windows_conventions, &result);
  std::string refused = refusal(name, lines, present, result);
  if (!refused.empty()) return Status::failed(refused);
  *config = result;
  if (warnings) {
    std::vector<std::string> read(lines, lines + setting_count);
    while (!read.empty() && !present[read.size() - 1]) read.pop_back();
    // A line after the settings is looked for only when warnings are asked
    // for; blank lines at the end are no slip.
    int beyond = 0;
    std::string text;
    if (read.size() == static_cast<std::size_t>(setting_count)) {
      for (int number = setting_count + 1; reader.read_line(&text); ++number) {
        if (text.find_first_not_of(" \t") != std::string::npos) {
          beyond = number;
          break;
        }
        text.clear();
      }
    }
    *warnings = config_warnings(read, result, beyond, text_of(text));
  }
  return Status();
}

}  // namespace quirel

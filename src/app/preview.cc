#include "app/preview.h"

#include <optional>

#include "app/atom_feed.h"
#include "app/html_page.h"
#include "app/open_files.h"
#include "app/web_files.h"
#include "app/own_files.h"
#include "app/status_line.h"
#include "config/news_config.h"
#include "platform/file_stream.h"
#include "newspaper/layout.h"
#include "text/cp437.h"

namespace quirel {
namespace {

constexpr std::string_view terminal_clear = "\x1B[2J\x1B[H";
constexpr std::string_view colour_reset = "\x1B[0m";
// An ESC "[" sequence longer than this is taken for text.
constexpr std::size_t longest_sequence = 32;

// A colour sequence is ESC "[", digits and semicolons, then "m".
bool colour_parameter(unsigned char b) { return (b >= '0' && b <= '9') || b == ';'; }
constexpr unsigned char colour_final = 'm';

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string with_reason(const Status& status) { return status.reason.empty() ? "" : " (" + status.reason + ")"; }

// --output FILE: the same text into FILE, put in place as a newspaper is.
// The run lock is held meanwhile, so that a run writing the same file with
// --page (and the pair it reads) is not replaced under it.
int preview_to_file(const PreviewOptions& options, const NewsConfig& config, const std::string& path,
                    PreviewConversion::Newspaper newspaper, Env* env) {
  FileId lock = no_file;
  Status status = env->lock(lock_file_name, true, &lock).about(lock_file_name);
  if (status.ok()) status = check_web_file(env, config, options.output);
  Rendering rendering = options.atom   ? feed_rendering(options.title, options.site, env)
                        : options.html ? page_rendering(newspaper, options.title)
                                       : text_rendering(newspaper);
  if (status.ok()) status = write_web_file(env, path, &rendering, options.output);
  if (lock != no_file) {
    // As a run does: the lock file goes while it is still held.
    env->remove(lock_file_name);
    env->close(lock);
  }
  if (!status.ok()) {
    env->console_write_error("quirel: cannot write " + quoted(options.output) + with_reason(status) +
                             "; a file there is as it was\n");
    return 1;
  }
  return 0;
}

}  // namespace

void PreviewConversion::glyph(unsigned char byte, std::string* out) {
  if (byte == 0) {
    out->push_back(' ');
  } else {
    cp437::append_utf8(cp437::glyphs[byte], out);
  }
  line_open_ = true;
  skip_line_end_ = false;
}

void PreviewConversion::line_end(std::string* out) {
  if (skip_line_end_) {
    skip_line_end_ = false;
    return;
  }
  out->push_back('\n');
  line_open_ = false;
}

void PreviewConversion::clear_screen(std::string* out) {
  if (terminal_)
    out->append(terminal_clear);
  else
    skip_line_end_ = true;
}

void PreviewConversion::sequence_done(std::string* out) {
  if (sequence_at_start_ && sequence_ == layout::colour_clear_screen) {
    clear_screen(out);
  } else if (sequence_.back() == colour_final) {
    out->append(sequence_);
    coloured_ = true;
    skip_line_end_ = false;
  } else {
    return sequence_broken(out);
  }
  sequence_.clear();
}

// An ESC that begins no colour sequence shows as its glyph, and so does what
// followed it.
void PreviewConversion::sequence_broken(std::string* out) {
  for (char c : sequence_) glyph(static_cast<unsigned char>(c), out);
  sequence_.clear();
}

void PreviewConversion::take(unsigned char byte, std::string* out) {
  bool first = at_start_;
  at_start_ = false;
  if (cr_held_) {
    cr_held_ = false;
    if (byte == '\n') return line_end(out);
    glyph('\r', out);
  }
  if (!sequence_.empty()) {
    if (sequence_.size() == 1 ? byte == '[' : colour_parameter(byte)) {
      sequence_.push_back(static_cast<char>(byte));
      if (sequence_.size() > longest_sequence) sequence_broken(out);
      return;
    }
    // The clear-screen sequence at the start of the colour newspaper is
    // the only other one taken whole.
    if (sequence_.size() > 1 && (byte == colour_final || (byte == 'J' && sequence_at_start_))) {
      sequence_.push_back(static_cast<char>(byte));
      return sequence_done(out);
    }
    sequence_broken(out);
  }
  switch (byte) {
    case '\r':
      cr_held_ = true;
      return;
    case '\n':
      return line_end(out);
    case static_cast<unsigned char>(layout::escape):
      if (!colour_) return glyph(byte, out);
      sequence_.push_back(static_cast<char>(byte));
      sequence_at_start_ = first;
      return;
    case static_cast<unsigned char>(layout::form_feed):
      if (first && !colour_) return clear_screen(out);
      return glyph(byte, out);
    default:
      return glyph(byte, out);
  }
}

void PreviewConversion::convert(std::string_view bytes, std::string* out) {
  for (char c : bytes) take(static_cast<unsigned char>(c), out);
}

void PreviewConversion::finish(std::string* out) {
  if (cr_held_) glyph('\r', out);
  cr_held_ = false;
  sequence_broken(out);
  if (coloured_) out->append(colour_reset);
  if (line_open_) line_end(out);
}

int run_preview(const PreviewOptions& options, Env* env) {
  // The feed is made from the plain newspaper, which has no colours to skip.
  const bool plain = options.plain || options.atom;
  NewsConfig config;
  Status status;
  if (!read_config(env, config_file_name, &config, &status)) {
    env->console_write_error("quirel: cannot read " + std::string(config_file_name) + " in the working directory" +
                             with_reason(status) + "\n");
    return 1;
  }
  // The pair is opened as a run opens it, so that no page is made of a pair
  // the run would refuse: its message then comes instead, as a run gives it.
  NewsConfig resolved = config;
  WorkingFiles pair;
  std::optional<Message> refused;
  status = follow_newspaper_links(env, &resolved);
  if (!status.ok()) refused = Message::unable_read_old;
  if (!refused) refused = check_newspapers(env, resolved, &status);
  if (!refused) refused = open_old_newspapers(env, resolved, &pair, &status);
  if (refused) {
    close_working_files(env, &pair);
    StatusLine log{env, false, std::nullopt};
    show_failure(&log, *refused, as_configured(status.reason, config, resolved));
    return 1;
  }
  const std::string& path = plain ? config.plain_path : config.colour_path;
  const std::string which = plain ? "plain newspaper " : "colour newspaper ";
  const FileId file = plain ? pair.old_plain_file : pair.old_colour_file;
  if (file == no_file) {
    env->console_write_error("quirel: the " + which + quoted(path) + " named in " + config_file_name +
                             " does not exist; a run of quirel writes it\n");
    return 1;
  }

  const PreviewConversion::Newspaper newspaper =
      plain ? PreviewConversion::Newspaper::plain : PreviewConversion::Newspaper::colour;
  if (!options.output.empty()) {
    close_working_files(env, &pair);
    return preview_to_file(options, config, path, newspaper, env);
  }
  PreviewConversion text_conversion(newspaper, env->console_is_terminal());
  HtmlConversion html_conversion(newspaper);
  AtomConversion atom_conversion(options.title, options.site, [env](const LocalTime& t) { return env->utc_offset(t); });
  ByteConversion& conversion = options.atom   ? static_cast<ByteConversion&>(atom_conversion)
                               : options.html ? static_cast<ByteConversion&>(html_conversion)
                                              : text_conversion;
  if (options.html) env->console_write(html_page_head(options.title.empty() ? default_page_title : options.title));
  std::string text;
  FileSource source(env, file);
  // Reading stops at the first write that fails.
  status = read_blocks(&source, [&](std::string_view block) {
    text.clear();
    conversion.convert(block, &text);
    env->console_write(text);
    return env->console_output_status().ok();
  });
  close_working_files(env, &pair);
  text.clear();
  conversion.finish(&text);
  if (options.html) text.append(html_page_tail());
  env->console_write(text);
  if (!status.ok()) {
    env->console_write_error("quirel: reading the " + which + quoted(path) + " failed" + with_reason(status) + "\n");
    return 1;
  }
  if (Status written = env->console_close_output(); !written.ok()) {
    env->console_write_error("quirel: writing the " + std::string(options.atom ? "feed" : options.html ? "page" : "preview") +
                             " to standard output failed (" + written.reason + ")\n");
    return 1;
  }
  return 0;
}

}  // namespace quirel

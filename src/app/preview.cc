#include "app/preview.h"

#include <optional>

#include "app/preflight.h"
#include "app/status_line.h"
#include "config/read_config.h"
#include "newspaper/atom_feed.h"
#include "newspaper/html_page.h"
#include "newspaper/layout.h"
#include "pair/own_files.h"
#include "pair/web_files.h"
#include "platform/file_stream.h"
#include "text/cp437.h"

namespace quirel {
namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string with_reason(const Status& status) { return status.reason.empty() ? "" : " (" + status.reason + ")"; }

// --output FILE: the same text into FILE, put in place as a newspaper is.
// The run lock is held meanwhile, so that a run writing the same file with
// --page (and the pair it reads) is not replaced under it.
int preview_to_file(const PreviewOptions& options, const NewsConfig& config, const std::string& path,
                    PreviewConversion::Newspaper newspaper, Env* env) {
  File lock;
  Status status = File::lock(env, lock_file_name, true, &lock).about(lock_file_name);
  if (status.ok()) status = check_web_file(env, config, options.output);
  Rendering rendering = options.atom   ? feed_rendering(options.title, options.site, env)
                        : options.html ? page_rendering(newspaper, options.title)
                                       : text_rendering(newspaper);
  if (status.ok()) status = write_web_file(env, path, &rendering, options.output);
  if (lock.is_open()) {
    // As a run does: the lock file goes while it is still held. One left
    // behind is taken by the next run as it is; the lock ends with the
    // handle, or with the process.
    ignore_failure(env->remove(lock_file_name));
    ignore_failure(lock.close());
  }
  if (!status.ok()) {
    env->console_write_error("quirel: cannot write " + quoted(options.output) + with_reason(status) +
                             "; a file there is as it was\n");
    return 1;
  }
  return 0;
}

// The newspaper of `options` from `stream`'s file, its bytes as they are
// (read before any is read as text), converted as they ask, to standard
// output. Reading stops at the first write that fails. Returns the reason
// reading failed.
Status stream_preview(const PreviewOptions& options, PreviewConversion::Newspaper newspaper, TextReader* stream,
                      Env* env) {
  PreviewConversion text_conversion(newspaper, env->console_is_terminal());
  HtmlConversion html_conversion(newspaper);
  AtomConversion atom_conversion(options.title, options.site, [env](const LocalTime& t) { return env->utc_offset(t); });
  ByteConversion& conversion = options.atom   ? static_cast<ByteConversion&>(atom_conversion)
                               : options.html ? static_cast<ByteConversion&>(html_conversion)
                                              : text_conversion;
  if (options.html) env->console_write(html_page_head(options.title.empty() ? default_page_title : options.title));
  std::string text;
  Status status = read_blocks(stream->source(), [&](std::string_view block) {
    text.clear();
    conversion.convert(block, &text);
    env->console_write(text);
    return env->console_output_status().ok();
  });
  text.clear();
  conversion.finish(&text);
  if (options.html) text.append(html_page_tail());
  env->console_write(text);
  return status;
}

// QUIREL.CFG and the pair, opened as a run opens it, so that no page is made
// of a pair the run would refuse: its message then comes instead, as a run
// gives it. False after the message is shown.
bool open_preview_pair(Env* env, NewsConfig* config, WorkingFiles* pair) {
  Status status = read_config(env, config_file_name, config);
  if (!status.ok()) {
    env->console_write_error("quirel: cannot read " + std::string(config_file_name) + " in the working directory" +
                             with_reason(status) + "\n");
    return false;
  }
  NewsConfig resolved;
  Message refused;
  if (status = preflight(env, *config, {}, &resolved, pair, &refused); !status.ok()) {
    close_working_files(pair);
    StatusLine log{env, false, std::nullopt};
    show_failure(&log, refused, status.reason);
    return false;
  }
  return true;
}

}  // namespace

int run_preview(const PreviewOptions& options, Env* env) {
  // The feed is made from the plain newspaper, which has no colours to skip.
  const bool plain = options.plain || options.atom;
  NewsConfig config;
  WorkingFiles pair;
  if (!open_preview_pair(env, &config, &pair)) return 1;
  const std::string& path = plain ? config.plain_path : config.colour_path;
  const std::string which = plain ? "plain newspaper " : "colour newspaper ";
  TextReader* newspaper_stream = plain ? pair.old_plain.get() : pair.old_colour.get();
  if (!newspaper_stream) {
    env->console_write_error("quirel: the " + which + quoted(path) + " named in " + config_file_name +
                             " does not exist; a run of quirel writes it\n");
    return 1;
  }
  const PreviewConversion::Newspaper newspaper =
      plain ? PreviewConversion::Newspaper::plain : PreviewConversion::Newspaper::colour;
  if (!options.output.empty()) {
    close_working_files(&pair);
    return preview_to_file(options, config, path, newspaper, env);
  }
  Status status = stream_preview(options, newspaper, newspaper_stream, env);
  close_working_files(&pair);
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

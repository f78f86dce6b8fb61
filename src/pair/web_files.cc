/*
 * Turns a newspaper into a page, a feed or plain text and puts the result at a path through
 * replace_file. A Rendering carries the conversion with its head and tail, and write_web_file
 * passes the newspaper through it block by block. check_web_file changes nothing on disk;
 * write_web_file does not repeat its checks, so they must come first.
 */
#include "pair/web_files.h"

#include "newspaper/atom_feed.h"
#include "newspaper/html_page.h"
#include "pair/own_files.h"
#include "pair/replacement.h"
#include "platform/file_stream.h"

namespace quirel {
namespace {

// A failure already in `status` wins over one from the close, so the first reason is told.
Status close_keeping(File* file, Status status) {
  Status closed = file->close();
  return status.ok() ? closed : status;
}

}  // namespace

Rendering page_rendering(PreviewConversion::Newspaper newspaper, std::string_view title) {
  return {std::make_unique<HtmlConversion>(newspaper), html_page_head(title.empty() ? default_page_title : title),
          std::string(html_page_tail())};
}

// The conversion's callback holds the pointer `env`, which must therefore outlive the Rendering.
Rendering feed_rendering(std::string_view title, std::string_view site, Env* env) {
  return {std::make_unique<AtomConversion>(title, site, [env](const LocalTime& t) { return env->utc_offset(t); }),
          "", ""};
}

Rendering text_rendering(PreviewConversion::Newspaper newspaper) {
  return {std::make_unique<PreviewConversion>(newspaper, false), "", ""};
}

Status check_web_file(Env* env, const NewsConfig& config, const std::string& output) {
  if (names_own_file(output))
    return Status::failed("a name that QUIREL keeps for its own files; name the file otherwise").about(output);
  PathIdentity written;
  Status status = env->identify(output, &written);
  if (!status.ok()) return status.about(output);
  for (const std::string& other : {config.plain_path, config.colour_path, std::string(config_file_name)}) {
    PathIdentity identity;
    status = env->identify(other, &identity);
    if (!status.ok()) return status.about(other);
    // Two empty `file` values would compare equal, so they count as no match and the names alone
    // decide.
    if (written.name == identity.name || (!written.file.empty() && written.file == identity.file))
      return Status::failed("the same file as " + other + "; name the file otherwise").about(output);
  }
  // Only a plain file is replaced: a device (such as /dev/null), a folder or
  // a pipe there would be swapped for a file.
  std::string target;
  status = env->resolve_link(output, &target);
  if (!status.ok()) return status.about(output);
  File probe;  // only looked at
  // A failure to open other than not_found falls through to the last return, which tells its
  // reason.
  status = File::open_read(env, target, &probe);
  if (status.is_not_found()) return Status();
  if (status.ok()) {
    if (!probe.is_pipe()) return Status();
    status = Status::failed("a pipe");
  }
  return Status::failed(status.reason + "; only a plain file is replaced").about(output);
}

Status write_web_file(Env* env, const std::string& newspaper, Rendering* rendering, const std::string& output) {
  File in;
  Status status = File::open_read(env, newspaper, &in);
  if (!status.ok()) return status.about(newspaper);
  // Kept outside the callback: replace_file names the output in a failure of the callback, but a
  // failed read must name the newspaper.
  Status read;
  status = replace_file(env, output, [&](File* out) {
    std::string text = rendering->head;
    Status written;
    FileSource source(&in);
    read = read_blocks(&source, [&](std::string_view block) {
      rendering->conversion->convert(block, &text);
      written = out->write(text);
      text.clear();
      return written.ok();
    });
    // This failure makes replace_file remove the new file and keep the old one.
    if (!read.ok()) return Status::failed("not written: the newspaper cannot be read");
    if (!written.ok()) return written;
    // If no block came, `text` still holds the head, so head, ending and tail go out in one write.
    rendering->conversion->finish(&text);
    text.append(rendering->tail);
    return out->write(text);
  });
  status = close_keeping(&in, status);
  if (!read.ok()) return read.about(newspaper);
  return status;
}

}  // namespace quirel

#include "app/open_files.h"

#include "app/own_files.h"
#include "platform/file_stream.h"
#include "text/utf8_article.h"

namespace quirel {
namespace {

// Opens an old newspaper. True when it is open or does not exist.
bool open_old(Env* env, const std::string& path, FileId* file, std::unique_ptr<TextReader>* stream) {
  Status status = env->open_read(path, file);
  if (status.not_found()) return true;
  if (!status.ok()) return false;
  *stream = std::make_unique<TextReader>(env, *file);
  return true;
}

// Whatever stands at a working copy's name (a copy an earlier run left, or a
// link to anything, a newspaper included) is removed, never written through.
// This comes before the old newspapers are opened: on some systems (wine) a
// name stays until every handle of its file is closed, and a leftover may be
// a second name of a newspaper.
bool remove_leftover_working_copies(Env* env) {
  for (const char* name : {working_plain_name, working_colour_name}) {
    Status removed = env->remove(name);
    if (!removed.ok() && !removed.not_found()) return false;
  }
  return true;
}

// The working copy is always a new file.
bool create_working(Env* env, const char* name, FileId* file, std::unique_ptr<TextWriter>* stream) {
  if (!env->create(name, file).ok()) return false;
  *stream = std::make_unique<TextWriter>(env, *file);
  return true;
}

void close_file(Env* env, FileId* file) {
  if (*file == no_file) return;
  env->close(*file);
  *file = no_file;
}

}  // namespace

Status open_article(Env* env, const std::string& path, FileId* file, std::unique_ptr<TextReader>* stream) {
  FileId check_file = no_file;
  Status status = env->open_read(path, &check_file);
  if (!status.ok()) return status;
  bool utf8 = false;
  {
    FileSource source(env, check_file);
    status = check_utf8_article(&source, &utf8);
  }
  env->close(check_file);
  if (!status.ok()) return status;

  status = env->open_read(path, file);
  if (!status.ok()) {
    *file = no_file;
    return status;
  }
  if (utf8)
    *stream = std::make_unique<TextReader>(env, *file, std::make_unique<Utf8ToCp437>());
  else
    *stream = std::make_unique<TextReader>(env, *file);
  return Status();
}

std::optional<Message> open_working_files(Env* env, const NewsConfig& config,
                                          const std::optional<std::string>& article_path, WorkingFiles* files) {
  if (article_path) {
    // A UTF-8 article is read converted to code page 437.
    if (!open_article(env, *article_path, &files->article_file, &files->article).ok())
      return Message::unable_read_article;
  }
  // A newspaper standing where the run keeps its own files, or both
  // newspapers at one path, would be overwritten by the run itself.
  if (names_own_file(config.plain_path) || names_own_file(config.colour_path) ||
      config.plain_path == config.colour_path)
    return Message::unable_create_working;
  if (!remove_leftover_working_copies(env)) return Message::unable_create_working;
  if (!open_old(env, config.plain_path, &files->old_plain_file, &files->old_plain) ||
      !open_old(env, config.colour_path, &files->old_colour_file, &files->old_colour))
    return Message::unable_read_old;
  if (!files->old_plain != !files->old_colour) return Message::old_pair_incomplete;
  if (!create_working(env, working_plain_name, &files->new_plain_file, &files->new_plain))
    return Message::unable_create_working;
  if (!create_working(env, working_colour_name, &files->new_colour_file, &files->new_colour))
    return Message::unable_create_working;
  return std::nullopt;
}

bool finish_working_copies(Env* env, WorkingFiles* files, Status* error) {
  Status status;
  for (auto [stream, file] : {std::pair{files->new_plain.get(), &files->new_plain_file},
                              std::pair{files->new_colour.get(), &files->new_colour_file}}) {
    Status result = stream->flush();
    if (result.ok()) result = env->sync(*file);
    Status closed = env->close(*file);
    *file = no_file;
    if (result.ok()) result = closed;
    if (status.ok()) status = result;
  }
  if (!status.ok()) *error = status;
  return status.ok();
}

void close_working_files(Env* env, WorkingFiles* files) {
  for (FileId* file : {&files->article_file, &files->new_plain_file, &files->new_colour_file,
                       &files->old_plain_file, &files->old_colour_file})
    close_file(env, file);
}

}  // namespace quirel

#include "pair/working_files.h"

#include <utility>

#include "pair/own_files.h"
#include "platform/file_stream.h"
#include "text/utf8_article.h"

namespace quirel {
namespace {

// The working copy is always a new file.
Status create_working(Env* env, const char* name, std::unique_ptr<TextWriter>* stream) {
  File file;
  Status status = File::create(env, name, &file);
  if (status.ok()) *stream = std::make_unique<TextWriter>(std::make_unique<FileSink>(std::move(file)));
  return status.about(name);
}

// Copies what the pipe `from` (opened as `from_path`) gives, to its end, into
// a new file `spool`. A pipe that gives nothing at all (its writer failed, or
// a FIFO that no program writes to) is no article.
Status spool_pipe(Env* env, const File& from, const std::string& from_path, const char* spool) {
  File out;
  Status status = File::create(env, spool, &out);
  if (!status.ok()) return status.about(spool);
  FileSource source(&from);
  Status written;
  bool came = false;
  status = read_blocks(&source, [&](std::string_view block) {
    came = true;
    written = out.write(block).about(spool);
    return written.ok();
  }).about(from_path);
  if (status.ok() && !came)
    status = Status::failed("nothing came through the pipe; its writer wrote no article").about(from_path);
  if (status.ok()) status = written;
  Status closed = out.close().about(spool);
  return status.ok() ? closed : status;
}

// A spool left behind is removed by the next run; tried twice so that one
// hiccup does not leave it.
void remove_spool(Env* env) {
  if (!env->remove(article_spool_name).ok()) ignore_failure(env->remove(article_spool_name));
}

// The article read from its spool, which goes with the stream: closed, then
// removed.
class SpoolSource : public ByteSource {
 public:
  SpoolSource(Env* env, File file) : env_(env), file_(std::move(file)) {}
  ~SpoolSource() override {
    ignore_failure(file_.close());  // only read
    remove_spool(env_);
  }
  Status read(char* buffer, std::size_t size, std::size_t* got) override { return file_.read(buffer, size, got); }
  const File& file() const { return file_; }

 private:
  Env* env_;
  File file_;
};

// Reads the article `kept` gives (a source that keeps the file open as
// `file`) as read_article does, the stream keeping `kept`.
template <class Source>
Status read_kept_article(std::unique_ptr<Source> kept, std::unique_ptr<TextReader>* stream);

// Reads `file` as an article once its encoding is known, through `kept`
// (which reads `file` and goes with the stream) or, without it, through a
// source that only uses the caller's `file`.
Status read_article_of(const File* file, std::unique_ptr<ByteSource> kept, std::unique_ptr<TextReader>* stream) {
  ArticleEncoding encoding = ArticleEncoding::bytes;
  {
    FileSource source(file);
    Status status = check_article_encoding(&source, &encoding);
    if (!status.ok()) return status;
  }
  if (encoding == ArticleEncoding::not_text)
    return Status::failed("not text in a form QUIREL knows (NUL bytes in most lines)");
  Status status = file->rewind();
  if (!status.ok()) return status;
  std::unique_ptr<ByteSource> source = kept ? std::move(kept) : std::make_unique<FileSource>(file);
  if (std::unique_ptr<ByteConversion> conversion = article_conversion(encoding))
    *stream = std::make_unique<TextReader>(std::move(source), std::move(conversion));
  else
    *stream = std::make_unique<TextReader>(std::move(source));
  return Status();
}

template <class Source>
Status read_kept_article(std::unique_ptr<Source> kept, std::unique_ptr<TextReader>* stream) {
  const File* file = &kept->file();
  return read_article_of(file, std::move(kept), stream);
}

}  // namespace

Status read_article(const File* file, std::unique_ptr<TextReader>* stream) {
  return read_article_of(file, nullptr, stream);
}

Status open_article(Env* env, const std::string& path, std::unique_ptr<TextReader>* stream) {
  File file;
  Status status = File::open_read(env, path, &file);
  if (!status.ok()) return status;
  return read_kept_article(std::make_unique<FileSource>(std::move(file)), stream);
}

Status clear_working_names(Env* env) {
  for (const char* name : {working_plain_name, working_colour_name, article_spool_name}) {
    Status removed = env->remove(name);
    if (!removed.ok() && !removed.is_not_found()) return removed.about(name);
  }
  return Status();
}

// Opens the article. One from a pipe (`make-news | quirel /dev/stdin`) can be
// read only once, and telling whether it is UTF-8 takes a read of its own:
// it is spooled to a file first, so memory stays flat however long it is.
Status open_new_article(Env* env, const std::string& path, const File* held, WorkingFiles* files) {
  if (held) return read_article(held, &files->article).about(path);
  bool spooled = false;
  {
    File probe;
    Status status = File::open_read(env, path, &probe);
    if (!status.ok()) return status.about(path);
    if (probe.is_pipe()) {
      spooled = true;
      status = spool_pipe(env, probe, path, article_spool_name);
      if (!status.ok()) remove_spool(env);
    }
    if (!status.ok()) return status;
  }
  // A UTF-8 or UTF-16 article is read converted to code page 437.
  if (!spooled) return open_article(env, path, &files->article).about(path);
  File spool;
  Status status = File::open_read(env, article_spool_name, &spool);
  if (!status.ok()) {
    remove_spool(env);
    return status.about(article_spool_name);
  }
  return read_kept_article(std::make_unique<SpoolSource>(env, std::move(spool)), &files->article)
      .about(article_spool_name);
}

// A FIFO is no newspaper: reading it would wait for a writer that never
// comes, with the lock held against every later run.
Status open_old_newspaper(Env* env, const std::string& path, std::unique_ptr<TextReader>* stream,
                          std::uint64_t* size) {
  *size = 0;
  File file;
  Status status = File::open_read(env, path, &file);
  if (status.ok() && file.is_pipe()) status = Status::failed("a FIFO or pipe, not a file");
  if (!status.ok()) return status.about(path);
  // The size only sizes the room of the copies: without it they get none.
  FileFacts facts;
  if (file.facts(&facts).ok()) *size = facts.size;
  *stream = std::make_unique<TextReader>(std::make_unique<FileSource>(std::move(file)));
  return Status();
}

Status create_working_copies(Env* env, WorkingFiles* files) {
  // Room for the old newspaper carried over whole, and for a new article of
  // any usual length; what is not written is given back.
  constexpr std::uint64_t article_room = 1024 * 1024;
  Status status = create_working(env, working_plain_name, &files->new_plain);
  if (status.ok()) status = create_working(env, working_colour_name, &files->new_colour);
  if (status.ok() && files->old_plain && files->old_colour) {
    files->new_plain->sink()->reserve(files->old_plain_size + article_room);
    files->new_colour->sink()->reserve(files->old_colour_size + article_room);
  }
  return status;
}

Status finish_working_copies(WorkingFiles* files) {
  const auto copies = {std::pair{files->new_plain.get(), working_plain_name},
                       std::pair{files->new_colour.get(), working_colour_name}};
  // Both are flushed and on their way to the disk before the first sync
  // waits, so that the second one's last blocks are written meanwhile.
  Status flushed[2];
  int i = 0;
  for (auto [stream, name] : copies) {
    flushed[i] = stream->flush();
    if (flushed[i++].ok()) stream->sink()->start_writeback();
  }
  Status status;
  i = 0;
  for (auto [stream, name] : copies) {
    Status result = flushed[i++];
    if (result.ok()) result = stream->sink()->sync();
    Status closed = stream->sink()->close();
    if (result.ok()) result = closed;
    if (status.ok()) status = result.about(name);
  }
  return status;
}

void close_working_files(WorkingFiles* files) {
  // A file still open was only read, or is a working copy given up after a
  // failure: its close changes nothing. The working copies' streams stay,
  // closed, to tell that this run made them.
  // The article goes last: a spool it was read from is removed with it.
  for (TextWriter* copy : {files->new_plain.get(), files->new_colour.get()})
    if (copy) ignore_failure(copy->sink()->close());
  files->old_plain.reset();
  files->old_colour.reset();
  files->article.reset();
}

}  // namespace quirel

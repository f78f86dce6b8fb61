#include "pair/own_files.h"

#include <string>

#include "config/news_config.h"

namespace quirel {
namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

}  // namespace

bool names_own_file(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name = upper(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // Windows drops a name's trailing dots and blanks: "QUIREL.CFG." is the
  // configuration there.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  for (const OwnFile& own : own_files)
    if (name == own.name) return true;
  return name.ends_with(upper(stage_suffix));
}

namespace {

// Two identities of one file, or of one name in one folder.
bool same(const PathIdentity& a, const PathIdentity& b) {
  return a.name == b.name || (!a.file.empty() && a.file == b.file);
}

}  // namespace

Status check_newspaper_paths(Env* env, const NewsConfig& config) {
  for (const std::string* path : {&config.plain_path, &config.colour_path}) {
    if (names_own_file(*path))
      return Status::collision("a name that QUIREL keeps for its own files; name the newspaper otherwise").about(*path);
  }
  PathIdentity plain, colour, plain_stage, colour_stage;
  for (auto [path, identity] : {std::pair{config.plain_path, &plain}, std::pair{config.colour_path, &colour},
                                std::pair{config.plain_path + stage_suffix, &plain_stage},
                                std::pair{config.colour_path + stage_suffix, &colour_stage}}) {
    Status status = env->identify(path, identity);
    if (!status.ok()) return status.about(path);
  }
  if (same(plain, colour))
    return Status::collision("named for both newspapers; give each its own path").about(config.plain_path);
  if (plain_stage.name == colour.name || colour_stage.name == plain.name) {
    const std::string& path = plain_stage.name == colour.name ? config.colour_path : config.plain_path;
    return Status::collision(
               "the other newspaper is staged under this name while it is replaced; name the newspaper otherwise")
        .about(path);
  }
  // The files of the working directory, by name; the configuration and the
  // lock, which stand there now, also as files (a second name of either).
  for (const OwnFile& own : own_files) {
    PathIdentity mine;
    Status status = env->identify(own.name, &mine);
    if (!status.ok()) return status.about(own.name);
    if (!own.standing) mine.file.clear();
    for (auto [path, identity] : {std::pair{&config.plain_path, &plain}, std::pair{&config.colour_path, &colour}}) {
      if (same(*identity, mine))
        return Status::collision(std::string("the same file as QUIREL's own ") + own.name +
                                 "; name the newspaper otherwise")
            .about(*path);
    }
  }
  return Status();
}

}  // namespace quirel

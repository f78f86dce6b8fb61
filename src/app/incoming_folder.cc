/*
 * Works out from names, times and the text of paths which files are articles, in what order they
 * are posted, and what name each gets afterwards. Nothing here opens, lists or moves a file.
 */
#include "app/incoming_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace quirel {

bool is_article_name(std::string_view name) {
  constexpr std::string_view extension = ".txt";
  // Refuses a bare ".txt" and keeps the subtraction below from wrapping round.
  if (name.size() <= extension.size()) return false;
  std::string_view end = name.substr(name.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

std::vector<FileEntry> waiting_articles(const std::vector<FileEntry>& files) {
  std::vector<FileEntry> articles;
  for (const FileEntry& file : files)
    if (is_article_name(file.name)) articles.push_back(file);
  std::sort(articles.begin(), articles.end(), [](const FileEntry& a, const FileEntry& b) {
    if (a.modified != b.modified) return a.modified < b.modified;
    return a.name < b.name;
  });
  return articles;
}

std::string path_in(const std::string& folder, std::string_view name, bool windows) {
  // With windows, "in/new" gets '/', while "INCOMING" and a path mixing both separators get a
  // backslash.
  bool backslash = windows && !(folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos);
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += backslash ? '\\' : '/';
  path.append(name);
  return path;
}

std::string posted_name(std::string_view name, const LocalTime& when, int attempt) {
  // The last dot counts: "A.B.TXT" keeps "A.B" before the stamp. Without a dot the stamp goes at
  // the end.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) dot = name.size();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d", when.year, when.month, when.day, when.hour,
                when.minute);
  std::string result(name.substr(0, dot));
  result += stamp;
  // Appended piece by piece: an optimised GCC 12 warns, wrongly, about
  // "-" + std::to_string(attempt).
  if (attempt > 1) {
    result += '-';
    result += std::to_string(attempt);
  }
  result.append(name.substr(dot));
  return result;
}

bool same_path(std::string_view a, std::string_view b, bool windows) {
  auto normal = [windows](std::string_view path) {
    std::string text(path);
    for (char& c : text) {
      // Folds ASCII letters only; other bytes must match exactly.
      if (windows && c == '\\') c = '/';
      if (windows && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return std::filesystem::path(text).lexically_normal().generic_string();
  };
  return normal(a) == normal(b);
}

bool has_control_byte(std::string_view name) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
  // as control bytes.
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace quirel

// Shared by the fuzz targets: splitting one input into parts, the text rules
// restated independently of the readers, and a check that aborts, which
// libFuzzer reports as a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                              \
  do {                                                                     \
    if (!(condition)) {                                                    \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, \
                   __FILE__, __LINE__);                                    \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

namespace quirel::fuzz {

// The parts of an input, split at each "\n--8<--\n"; missing parts are empty.
inline std::vector<std::string> parts_of(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view cut = "\n--8<--\n";
  std::vector<std::string> parts;
  while (parts.size() + 1 < count) {
    std::size_t at = rest.find(cut);
    if (at == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + cut.size());
  }
  parts.emplace_back(rest);
  parts.resize(count);
  return parts;
}

// A file's text as the text rules give it: a Ctrl-Z ends it, CR LF is one
// line end (LF), a lone CR stays; split at every line end (the piece after
// the last one included, even when empty).
inline std::vector<std::string> text_lines(std::string_view bytes) {
  std::size_t z = bytes.find('\x1a');
  if (z != std::string_view::npos) bytes = bytes.substr(0, z);
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back().push_back(bytes[i]);
  }
  return lines;
}

// The lines of a file as written (each ended by CR LF), and what follows
// the last line end.
inline std::vector<std::string> written_lines(std::string_view bytes, std::string* rest) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.emplace_back(bytes.substr(start, end - start));
  *rest = std::string(bytes.substr(start));
  return lines;
}

// `line` without its colour and clear-screen sequences (ESC [ digits or
// '-' then m or J).
inline std::string without_sequences(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1B' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == '-')) ++j;
      if (j < line.size() && (line[j] == 'm' || line[j] == 'J')) {
        i = j;
        continue;
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

}  // namespace quirel::fuzz

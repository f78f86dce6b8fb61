// The outcome of one platform operation, made where the system's error
// becomes known (errno on POSIX, the error code on Windows) and carried up
// unchanged to the run driver.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quirel {

// One name for each state: ok, not_found, busy, collision, failed. `reason`
// is a short human text, empty when ok. The makers are static
// (Status::not_found(why)), the tests are members (s.is_not_found()). The platform seam gives the system's words
// alone (strerror, FormatMessage); the caller that knows the name the sysop
// wrote puts it in front with about().
struct [[nodiscard]] Status {
  enum class Code { ok, not_found, busy, collision, failed };
  Code code = Code::ok;
  std::string reason;

  // A default Status is ok.
  bool ok() const { return code == Code::ok; }
  // Nothing is at the path (or the folder on the way to it).
  bool is_not_found() const { return code == Code::not_found; }
  // Another process holds the lock.
  bool is_busy() const { return code == Code::busy; }
  // Two paths that must name different files name one (a newspaper and one
  // of QUIREL's own files, or both newspapers).
  bool is_collision() const { return code == Code::collision; }

  // The same outcome with `file` in front of its reason: "NEWS.BBS: No such
  // file or directory"; an empty name shows as "". An ok Status stays ok.
  Status about(std::string_view file) const {
    if (ok()) return *this;
    return {code, (file.empty() ? std::string("\"\"") : std::string(file)) + ": " + reason};
  }

  static Status not_found(std::string why) { return {Code::not_found, std::move(why)}; }
  static Status busy(std::string why) { return {Code::busy, std::move(why)}; }
  static Status collision(std::string why) { return {Code::collision, std::move(why)}; }
  // Any other failure.
  static Status failed(std::string why) { return {Code::failed, std::move(why)}; }
};

// Lets a Status go unread on purpose, where its failure changes nothing:
// the clean-up after an earlier failure (the one reported), the close of a
// file that was only read. Each caller says why beside it.
inline void ignore_failure(const Status&) {}

}  // namespace quirel

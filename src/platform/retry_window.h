// The one window of retries a run grants to files held open by other
// programs (a caller's session showing the newspaper, a virus scanner). The
// first step that meets such a file opens it; that step and every later one
// that meets one retry only within what is left of it, so a run waits about
// a second in all, however many steps meet held files.
#pragma once

#include <cstdint>
#include <optional>

namespace quirel {

struct RetryWindow {
  std::uint64_t length_ms = 1000;
  std::uint64_t pause_ms = 100;             // between two attempts
  std::optional<std::uint64_t> opened_at;  // when the first held file was met
};

// Called when a step has just met a held file, at `now_ms` of a clock that
// only goes forward. The pause to make before the step tries again, or
// nothing when the window has closed and the step is to fail now.
std::optional<std::uint64_t> retry_pause(RetryWindow* window, std::uint64_t now_ms);

}  // namespace quirel

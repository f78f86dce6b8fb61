/*
 * The first call starts the window, and each pause is cut to what remains: 950 of 1000 ms in, 50.
 */
#include "platform/retry_window.h"

#include <algorithm>

namespace quirel {

std::optional<std::uint64_t> retry_pause(RetryWindow* window, std::uint64_t now_ms) {
  if (!window->opened_at) window->opened_at = now_ms;
  std::uint64_t closes_at = *window->opened_at + window->length_ms;
  if (now_ms >= closes_at) return std::nullopt;
  return std::min(window->pause_ms, closes_at - now_ms);
}

}  // namespace quirel

#include "platform/retry_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace quirel {
namespace {

// Replays the attempts of a run: each step meets a held file at its start
// time (or at once, when the clock has passed it) and retries while the
// window allows, the clock moving by the pauses. Returns how long each step
// retried.
std::vector<std::uint64_t> replay(RetryWindow* window, const std::vector<std::uint64_t>& starts) {
  std::vector<std::uint64_t> waited;
  std::uint64_t now = 0;
  for (std::uint64_t start : starts) {
    now = std::max(now, start);
    std::uint64_t began = now;
    while (std::optional<std::uint64_t> pause = retry_pause(window, now)) {
      EXPECT_GT(*pause, 0u);
      if (*pause == 0) break;
      now += *pause;
    }
    waited.push_back(now - began);
  }
  return waited;
}

TEST(RetryWindow, OneSecondInAllWhicheverStepsMeetHeldFiles) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> starts;  // when each step first meets a held file
    std::vector<std::uint64_t> waited;
  };
  const Case cases[] = {
      {"one step", {5000}, {1000}},
      {"a step repeated at once", {5000, 0}, {1000, 0}},
      {"a second step later in the run", {5000, 7000}, {1000, 0}},
  };
  for (const Case& c : cases) {
    RetryWindow window;
    EXPECT_EQ(replay(&window, c.starts), c.waited) << "case: " << c.name;
  }
}

TEST(RetryWindow, PausesNeverRunPastTheWindow) {
  RetryWindow window;
  window.pause_ms = 300;
  EXPECT_EQ(retry_pause(&window, 50), 300u);
  EXPECT_EQ(retry_pause(&window, 950), 100u);
  EXPECT_EQ(retry_pause(&window, 1050), std::nullopt);
  EXPECT_EQ(retry_pause(&window, 1060), std::nullopt);
}

}  // namespace
}  // namespace quirel

// The real Env's local time follows the system clock from one second to
// the next, however long the run: a --post-from run that goes on past
// midnight stamps and names each article with its own date.
#ifndef _WIN32
#include <ctime>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/env.h"

namespace quirel {
namespace {

LocalTime local_at(time_t t) {
  struct tm tm;
  localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool same(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

// The local time of one of the seconds from `before` to `after`.
::testing::AssertionResult is_local_time_between(const LocalTime& got, time_t before, time_t after) {
  for (time_t t = before; t <= after; ++t)
    if (same(got, local_at(t))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.year << "-" << got.month << "-" << got.day << " " << got.hour << ":"
                                       << got.minute << ":" << got.second << " is not the local time of the clock";
}

TEST(DefaultEnvLocalTime, FollowsTheClockFromOneSecondToTheNext) {
  Env* env = default_env();
  time_t before = time(nullptr);
  const LocalTime first = env->now();
  EXPECT_TRUE(is_local_time_between(first, before, time(nullptr)));
  // The next second, whenever it comes within the next one.
  const time_t started = time(nullptr);
  while (time(nullptr) == started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  before = time(nullptr);
  const LocalTime next = env->now();
  EXPECT_TRUE(is_local_time_between(next, before, time(nullptr)));
  EXPECT_FALSE(same(next, first));
}

}  // namespace
}  // namespace quirel
#endif

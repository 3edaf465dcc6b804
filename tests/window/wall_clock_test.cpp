#include "host/window/wall_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

namespace window {
namespace {

using namespace std::chrono_literals;
constexpr int64_t kMs = 1'000'000;

TEST(WallClockTest, AWaitLastsUntilItsTimeOrAWakeFromAnotherThread) {
  WallClock clock;
  clock.WaitUntil(clock.NowNs() + 30 * kMs);
  EXPECT_GE(clock.NowNs(), 30 * kMs);

  // A wait for ever, ended by the window thread.
  std::thread waker([&clock] {
    std::this_thread::sleep_for(20ms);
    clock.Wake();
  });
  clock.WaitUntil(std::numeric_limits<int64_t>::max());
  waker.join();
  EXPECT_LT(clock.NowNs(), 60'000 * kMs);

  // A wake that came before the wait ends it at once, and only that one.
  clock.Wake();
  const int64_t before = clock.NowNs();
  clock.WaitUntil(before + 60'000 * kMs);
  EXPECT_LT(clock.NowNs() - before, 30'000 * kMs);
  clock.WaitUntil(clock.NowNs() + 20 * kMs);
  EXPECT_GE(clock.NowNs() - before, 20 * kMs);
}

}  // namespace
}  // namespace window

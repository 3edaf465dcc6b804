#include "host/window/wall_clock.h"

#include <algorithm>

namespace window {

namespace {

// The longest single sleep: a wait for ever is many of them, and no deadline overflows.
constexpr int64_t kLongestSleepNs = int64_t{3600} * 1'000'000'000;

}  // namespace

int64_t WallClock::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - epoch_).count();
}

void WallClock::WaitUntil(int64_t until_ns) {
  std::unique_lock lock(mutex_);
  for (int64_t now = NowNs(); !woken_ && now < until_ns; now = NowNs()) {
    changed_.wait_for(lock, std::chrono::nanoseconds(std::min(until_ns - now, kLongestSleepNs)));
  }
  woken_ = false;
}

void WallClock::Wake() {
  {
    const std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

}  // namespace window

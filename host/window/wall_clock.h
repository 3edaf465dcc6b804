// The window's clock for the real-time policy: the wall clock, on which the machine thread
// sleeps until a time or until the window thread wakes it (a key, a pause, a stop).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "host/real_time_policy.h"

namespace window {

class WallClock : public host::RealTimeClock {
 public:
  // Nanoseconds since the clock was made.
  int64_t NowNs() override;
  void WaitUntil(int64_t until_ns) override;
  void Wake() override;

 private:
  using Clock = std::chrono::steady_clock;
  const Clock::time_point epoch_ = Clock::now();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
};

}  // namespace window

// The virtual clock of a deterministic run in the page: time moves exactly as headless
// (pc::VirtualPacer), as fast as the host goes, but the machine yields to the browser every
// kSliceMs of host time so that the page stays responsive. A yield only lets the page's event
// loop run; it moves no virtual time, so the frames and the sound are the headless run's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/machine.h"

namespace web {

class YieldingPacer : public pc::VirtualPacer {
 public:
  using Yield = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  static constexpr int kSliceMs = 30;
  // Idle points between two looks at the host's clock.
  static constexpr uint32_t kPollsPerClockRead = 4096;

  explicit YieldingPacer(Yield yield) : yield_(std::move(yield)), slice_start_(Clock::now()) {}

  int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) override;
  void WaitUntil(int64_t until_ns) override;

  uint64_t yields() const { return yields_; }

 private:
  void MaybeYield();

  Yield yield_;
  Clock::time_point slice_start_;
  uint32_t polls_until_clock_read_ = kPollsPerClockRead;
  uint64_t yields_ = 0;
};

}  // namespace web

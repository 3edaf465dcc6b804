#include "host/web/slice_pacer.h"

#include <algorithm>

namespace web {

void SlicePacer::SetClock(int64_t page_ns) {
  if (!started_) {
    started_ = true;
    epoch_ns_ = page_ns;
  }
  page_ns_ = std::max(page_ns_, page_ns);
}

void SlicePacer::Stop(int status) {
  stopped_ = true;
  stop_status_ = status;
}

void SlicePacer::CheckRunning() const {
  if (stopped_) throw pc::MachineStop{stop_status_};
}

void SlicePacer::Pause() {
  ++yields_;
  yield_();
  CheckRunning();
}

int64_t SlicePacer::ClockNs(int64_t now_ns) {
  const int64_t clock = started_ ? page_ns_ - epoch_ns_ : 0;
  if (clock - now_ns <= kMaxLagNs) return clock;
  epoch_ns_ += clock - now_ns - kMaxLagNs;
  return now_ns + kMaxLagNs;
}

void SlicePacer::YieldUntil(int64_t until_ns) {
  // ClockNs is asked with until_ns so that a lag given up while waiting never moves the clock
  // past the time waited for.
  while (!woken_ && ClockNs(until_ns) < until_ns) Pause();
  woken_ = false;
}

int64_t SlicePacer::IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) {
  CheckRunning();
  if (!block_full) {
    const int64_t target = now_ns + pc::VirtualPacer::kQuantumNs;
    if (polls_until_clock_read_ > 0) {
      --polls_until_clock_read_;
      return target;
    }
    polls_until_clock_read_ = kPollsPerClockRead;
    // Too far ahead: let the clock catch up to within half the lead.
    if (now_ns - ClockNs(now_ns) > kMaxLeadNs) YieldUntil(now_ns - kMaxLeadNs / 2);
    return target;
  }
  polls_until_clock_read_ = 0;
  const int64_t clock = ClockNs(now_ns);
  if (next_event_ns == pc::kNever) {
    // Nothing is due: let a millisecond of the clock pass at a time.
    YieldUntil(std::max(clock, now_ns) + 1'000'000);
    return std::max(now_ns, ClockNs(now_ns));
  }
  if (clock < next_event_ns) YieldUntil(next_event_ns);
  return std::clamp(ClockNs(now_ns), now_ns, std::max(now_ns, next_event_ns));
}

void SlicePacer::WaitUntil(int64_t until_ns) {
  CheckRunning();
  YieldUntil(until_ns);
}

}  // namespace web

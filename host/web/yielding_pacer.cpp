/*
 * Looks at the host's clock on one idle point or wait in 4096, then passes the call on to
 * VirtualPacer unchanged.
 */
#include "host/web/yielding_pacer.h"

namespace web {

void YieldingPacer::MaybeYield() {
  if (--polls_until_clock_read_ > 0) return;
  polls_until_clock_read_ = kPollsPerClockRead;
  if (Clock::now() - slice_start_ < std::chrono::milliseconds(kSliceMs)) return;
  ++yields_;
  yield_();
  // Read afresh, so that time spent in the browser is not charged to the next slice.
  slice_start_ = Clock::now();
}

int64_t YieldingPacer::IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) {
  MaybeYield();
  return VirtualPacer::IdleTarget(now_ns, next_event_ns, block_full);
}

void YieldingPacer::WaitUntil(int64_t until_ns) {
  MaybeYield();
  VirtualPacer::WaitUntil(until_ns);
}

}  // namespace web

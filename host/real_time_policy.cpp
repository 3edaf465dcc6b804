#include "host/real_time_policy.h"

#include <algorithm>
#include <limits>

namespace host {

RealTimePolicy::RealTimePolicy(pc::Machine& machine, RealTimeClock& clock)
    : machine_(machine), clock_(clock), epoch_ns_(clock.NowNs()) {}

int64_t RealTimePolicy::ClockNs(const std::lock_guard<std::mutex>&) const {
  return (paused_ ? paused_at_ns_ : clock_.NowNs()) - epoch_ns_;
}

int64_t RealTimePolicy::ClockNs() const {
  const std::lock_guard lock(mutex_);
  return ClockNs(lock);
}

void RealTimePolicy::CheckRunning() {
  machine_.CheckStop();
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (!paused_) return;
    }
    clock_.WaitUntil(std::numeric_limits<int64_t>::max());
    machine_.CheckStop();
  }
}

bool RealTimePolicy::SleepUntil(int64_t until_ns) {
  for (;;) {
    CheckRunning();
    int64_t clock_until_ns = 0;
    {
      const std::lock_guard lock(mutex_);
      if (key_) {
        key_ = false;
        return true;
      }
      if (ClockNs(lock) >= until_ns) return false;
      clock_until_ns = until_ns + epoch_ns_;
    }
    clock_.WaitUntil(clock_until_ns);
  }
}

int64_t RealTimePolicy::DropLag(int64_t now_ns) {
  const std::lock_guard lock(mutex_);
  const int64_t clock = ClockNs(lock);
  if (clock - now_ns <= kMaxLagNs) return clock;
  epoch_ns_ += clock - now_ns - kMaxLagNs;
  return now_ns + kMaxLagNs;
}

void RealTimePolicy::HoldBack(int64_t now_ns) {
  // Too far ahead: let the clock catch up to within half the lead.
  if (now_ns - DropLag(now_ns) > kMaxLeadNs + kPollLeadNs) SleepUntil(now_ns - kMaxLeadNs / 2);
}

int64_t RealTimePolicy::IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) {
  if (!block_full) {
    const int64_t target = now_ns + pc::VirtualPacer::kQuantumNs;
    if (polls_until_clock_read_ > 0 && !held_.load(std::memory_order_acquire)) {
      --polls_until_clock_read_;
      return target;
    }
    polls_until_clock_read_ = kPollsPerClockRead;
    CheckRunning();
    HoldBack(now_ns);
    return target;
  }
  polls_until_clock_read_ = 0;
  CheckRunning();
  const int64_t clock = DropLag(now_ns);
  if (next_event_ns == pc::kNever) {
    // Nothing is due: let a millisecond of the clock pass at a time.
    SleepUntil(std::max(clock, now_ns) + 1'000'000);
    return std::max(now_ns, ClockNs());
  }
  // An event within the lead runs at once. A later one is waited for: to the event itself, so
  // that the events after it within the lead run in the same wait's end; for a while after a
  // key, to the lead's start, so that what answers the key is shown as early as the lead lets
  // it (the key reached a machine up to a lead ahead of the clock). Either way time goes to the
  // headless clock's step at the event: the program's polls after it then fall where they fall
  // in a headless run, and a recorded session replays to the same bytes (the polls' phase
  // decides which byte a change in the song reaches first).
  const int64_t jump = pc::VirtualPacer::JumpTarget(now_ns, next_event_ns);
  if (next_event_ns - clock <= kMaxLeadNs) return jump;
  bool answering_key = false;
  {
    const std::lock_guard lock(mutex_);
    answering_key = clock < answer_keys_until_ns_;
  }
  if (!SleepUntil(answering_key ? next_event_ns - kMaxLeadNs : next_event_ns)) return jump;
  // A key ended the wait: time goes on from the clock, so that the key comes in before the
  // event, as it did.
  return std::clamp(ClockNs(), now_ns, std::max(now_ns, next_event_ns));
}

void RealTimePolicy::WaitUntil(int64_t until_ns) {
  for (;;) {
    CheckRunning();
    int64_t clock_until_ns = 0;
    {
      const std::lock_guard lock(mutex_);
      if (ClockNs(lock) >= until_ns) return;
      clock_until_ns = until_ns + epoch_ns_;
    }
    clock_.WaitUntil(clock_until_ns);
  }
}

int64_t RealTimePolicy::ServiceTarget(int64_t now_ns, int64_t cost_ns) {
  CheckRunning();
  const int64_t target = now_ns + cost_ns;
  HoldBack(target);
  return std::max(target, ClockNs());
}

void RealTimePolicy::Wake() {
  {
    const std::lock_guard lock(mutex_);
    key_ = true;
    answer_keys_until_ns_ = ClockNs(lock) + kAnswerKeysNs;
  }
  clock_.Wake();
}

void RealTimePolicy::AnswerKeySoon() {
  const std::lock_guard lock(mutex_);
  answer_keys_until_ns_ = ClockNs(lock) + kAnswerKeysNs;
}

void RealTimePolicy::SetPaused(bool paused) {
  {
    const std::lock_guard lock(mutex_);
    if (paused == paused_) return;
    const int64_t clock = clock_.NowNs();
    if (paused) {
      paused_at_ns_ = clock;
    } else {
      epoch_ns_ += clock - paused_at_ns_;
    }
    paused_ = paused;
    held_.store(paused, std::memory_order_release);
  }
  clock_.Wake();
}

bool RealTimePolicy::paused() const {
  const std::lock_guard lock(mutex_);
  return paused_;
}

void RealTimePolicy::Stop(int status) {
  machine_.RequestStop(status);
  clock_.Wake();
}

}  // namespace host

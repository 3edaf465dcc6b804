#include "host/window/real_time_pacer.h"

#include <algorithm>

namespace window {

RealTimePacer::RealTimePacer() : epoch_(Clock::now()) {}

int64_t RealTimePacer::WallNs(std::unique_lock<std::mutex>&) const {
  const Clock::time_point at = paused_ ? paused_at_ : Clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at - epoch_).count();
}

void RealTimePacer::CheckRunning(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !paused_ || stopped_; });
  if (stopped_) throw pc::MachineStop{stop_status_};
}

bool RealTimePacer::SleepUntil(std::unique_lock<std::mutex>& lock, int64_t until_ns) {
  for (;;) {
    CheckRunning(lock);
    const int64_t wall = WallNs(lock);
    if (wall >= until_ns || woken_) break;
    changed_.wait_until(lock, epoch_ + std::chrono::nanoseconds(until_ns));
  }
  const bool woken = woken_;
  woken_ = false;
  return woken;
}

int64_t RealTimePacer::DropLag(std::unique_lock<std::mutex>& lock, int64_t now_ns) {
  const int64_t wall = WallNs(lock);
  if (wall - now_ns <= kMaxLagNs) return wall;
  epoch_ += std::chrono::nanoseconds(wall - now_ns - kMaxLagNs);
  return now_ns + kMaxLagNs;
}

int64_t RealTimePacer::IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) {
  if (!block_full) {
    const int64_t target = now_ns + pc::VirtualPacer::kQuantumNs;
    if (polls_until_clock_read_ > 0 && !held_.load(std::memory_order_acquire)) {
      --polls_until_clock_read_;
      return target;
    }
    polls_until_clock_read_ = kPollsPerClockRead;
    std::unique_lock lock(mutex_);
    CheckRunning(lock);
    const int64_t wall = DropLag(lock, now_ns);
    // Too far ahead: let the wall clock catch up to within half the lead.
    if (now_ns - wall > kMaxLeadNs + kPollLeadNs) SleepUntil(lock, now_ns - kMaxLeadNs / 2);
    return target;
  }
  polls_until_clock_read_ = 0;
  std::unique_lock lock(mutex_);
  CheckRunning(lock);
  const int64_t wall = DropLag(lock, now_ns);
  if (next_event_ns == pc::kNever) {
    // Nothing is due: let a millisecond of wall clock pass at a time.
    SleepUntil(lock, std::max(wall, now_ns) + 1'000'000);
    return std::max(now_ns, WallNs(lock));
  }
  // An event within the lead runs at once. A later one is slept to: to the event itself, so
  // that the events after it within the lead run in the same wake; for a while after a key, to
  // the lead's start, so that what answers the key is shown as early as the lead lets it (the
  // key reached a machine up to a lead ahead of the wall clock).
  if (next_event_ns - wall <= kMaxLeadNs) return std::max(now_ns, next_event_ns);
  const bool answering_key = wall < answer_keys_until_ns_;
  if (!SleepUntil(lock, answering_key ? next_event_ns - kMaxLeadNs : next_event_ns)) {
    return std::max(now_ns, next_event_ns);
  }
  // A key woke the sleep: time goes on from the wall clock, so that the key comes in before
  // the event, as it did.
  return std::clamp(WallNs(lock), now_ns, std::max(now_ns, next_event_ns));
}

void RealTimePacer::WaitUntil(int64_t until_ns) {
  std::unique_lock lock(mutex_);
  while (WallNs(lock) < until_ns) {
    CheckRunning(lock);
    changed_.wait_until(lock, epoch_ + std::chrono::nanoseconds(until_ns));
  }
}

int64_t RealTimePacer::ServiceTarget(int64_t now_ns, int64_t) {
  std::unique_lock lock(mutex_);
  CheckRunning(lock);
  return std::max(now_ns, DropLag(lock, now_ns));
}

void RealTimePacer::Wake() {
  {
    std::unique_lock lock(mutex_);
    woken_ = true;
    answer_keys_until_ns_ = WallNs(lock) + kAnswerKeysNs;
  }
  changed_.notify_all();
}

void RealTimePacer::SetPaused(bool paused) {
  {
    std::lock_guard lock(mutex_);
    if (paused == paused_) return;
    if (paused) {
      paused_at_ = Clock::now();
    } else {
      epoch_ += Clock::now() - paused_at_;
    }
    paused_ = paused;
    held_.store(paused_ || stopped_, std::memory_order_release);
  }
  changed_.notify_all();
}

bool RealTimePacer::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void RealTimePacer::Stop(int status) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    stop_status_ = status;
    held_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

}  // namespace window

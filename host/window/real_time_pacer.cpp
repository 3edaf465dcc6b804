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

void RealTimePacer::SleepUntil(std::unique_lock<std::mutex>& lock, int64_t until_ns) {
  for (;;) {
    CheckRunning(lock);
    const int64_t wall = WallNs(lock);
    if (wall >= until_ns || woken_) break;
    changed_.wait_until(lock, epoch_ + std::chrono::nanoseconds(until_ns));
  }
  woken_ = false;
}

int64_t RealTimePacer::IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) {
  std::unique_lock lock(mutex_);
  CheckRunning(lock);
  int64_t wall = WallNs(lock);
  if (wall - now_ns > kMaxLagNs) {
    epoch_ += std::chrono::nanoseconds(wall - now_ns - kMaxLagNs);
    wall = now_ns + kMaxLagNs;
  }
  if (!block_full) {
    return std::clamp(wall, now_ns, now_ns + pc::VirtualPacer::kQuantumNs);
  }
  if (next_event_ns == pc::kNever) {
    // Nothing is due: let a millisecond of wall clock pass at a time.
    SleepUntil(lock, std::max(wall, now_ns) + 1'000'000);
    return std::max(now_ns, WallNs(lock));
  }
  if (wall < next_event_ns) SleepUntil(lock, next_event_ns);
  return std::clamp(WallNs(lock), now_ns, std::max(now_ns, next_event_ns));
}

void RealTimePacer::WaitUntil(int64_t until_ns) {
  std::unique_lock lock(mutex_);
  while (WallNs(lock) < until_ns) {
    CheckRunning(lock);
    changed_.wait_until(lock, epoch_ + std::chrono::nanoseconds(until_ns));
  }
}

void RealTimePacer::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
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
  }
  changed_.notify_all();
}

}  // namespace window

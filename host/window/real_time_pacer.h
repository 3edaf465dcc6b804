// The window's clock: the machine's time follows the wall clock.
//
// While the program has not yet filled the card's block since its last hand-over, time moves
// on with the wall clock but never more than a poll's quantum at once, so a program that fell
// behind catches up without skipping the polls that feed the card. Once the block is full,
// nothing the program does before the next device event changes any output, so the machine
// thread sleeps until the wall clock reaches that event: a program that busy-waits on the
// retrace costs next to no CPU. A key pushed from the window thread wakes the sleep early.
//
// Pause freezes the clock; Stop makes the machine thread throw pc::MachineStop at its next
// idle point or wait, as switching the PC off would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/machine.h"

namespace window {

class RealTimePacer : public pc::Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  // Behind the wall clock by more than this, the machine gives up the lost time instead of
  // racing to make it up (a stall of the host, not of the program).
  static constexpr int64_t kMaxLagNs = 250'000'000;

  RealTimePacer();

  int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) override;
  void WaitUntil(int64_t until_ns) override;

  // Called from the window thread.
  void Wake();
  void SetPaused(bool paused);
  bool paused() const;
  void Stop(int status);

 private:
  // The machine time the wall clock stands at; caller holds mutex_.
  int64_t WallNs(std::unique_lock<std::mutex>& lock) const;
  // Sleeps until the wall clock reaches until_ns, a wake, or a stop; caller holds the lock.
  void SleepUntil(std::unique_lock<std::mutex>& lock, int64_t until_ns);
  // Waits out a pause and throws when stopped; caller holds the lock.
  void CheckRunning(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point epoch_;  // the wall-clock time at which machine time 0 was
  Clock::time_point paused_at_{};
  bool paused_ = false;
  bool woken_ = false;
  bool stopped_ = false;
  int stop_status_ = 0;
};

}  // namespace window

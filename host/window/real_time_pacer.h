// The window's clock: the machine's time follows the wall clock.
//
// While the program has not yet filled the card's block since its last hand-over, every poll
// moves time on by the headless quantum, as the program needs those polls (each one mixes a
// byte) far more than it needs the time: a few hundred polls take microseconds of host time.
// Time may so run ahead of the wall clock, by kMaxLeadNs + kPollLeadNs at most; the wall clock is
// read only every kPollsPerClockRead polls to check that. Once the block is full, nothing the
// program does before the next device event changes any output, so time jumps to that event: at
// once when it lies within kMaxLeadNs of the wall clock, else after the machine thread slept until
// the wall clock reaches it. A program that busy-waits on the retrace so costs next to no CPU,
// and one wake serves every event within the lead after the one it slept to (a retrace's
// start and end, the card's hand-over near them). A key pushed from the window thread wakes
// the sleep at once; for kAnswerKeysNs after it the machine wakes a lead before each event,
// so that a key that reached it a lead ahead of the wall clock is answered on screen as soon
// as without the lead.
//
// Pause freezes the clock; Stop makes the machine thread throw pc::MachineStop at its next
// idle point or wait, as switching the PC off would.
#pragma once

#include <atomic>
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
  // How far the machine's time may run ahead of the wall clock. Frames and sound reach the
  // window up to this much early, which the sound's queue absorbs; it stays below a frame
  // (14.3 ms), so a wake never passes two retraces and every frame is shown.
  static constexpr int64_t kMaxLeadNs = 13'000'000;
  // How long after a key the machine sleeps only to the lead's start before each event.
  static constexpr int64_t kAnswerKeysNs = 2'000'000'000;
  // Polls a jump to the lead's edge leaves to the program may take it this much further
  // before they wait for the wall clock.
  static constexpr int64_t kPollLeadNs = 2'000'000;
  // Polls between two looks at the wall clock while the program fills its block: the time
  // they add (kQuantumNs each) stays well inside kPollLeadNs.
  static constexpr uint32_t kPollsPerClockRead = 1024;

  RealTimePacer();

  int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) override;
  void WaitUntil(int64_t until_ns) override;
  // A long run of DOS services follows the wall clock, as everything else here does.
  int64_t ServiceTarget(int64_t now_ns, int64_t cost_ns) override;

  // Called from the window thread.
  void Wake();
  void SetPaused(bool paused);
  bool paused() const;
  void Stop(int status);

 private:
  // The machine time the wall clock stands at; caller holds mutex_.
  int64_t WallNs(std::unique_lock<std::mutex>& lock) const;
  // Sleeps until the wall clock reaches until_ns, a wake, or a stop; caller holds the lock.
  // True when a wake ended it.
  bool SleepUntil(std::unique_lock<std::mutex>& lock, int64_t until_ns);
  // Waits out a pause and throws when stopped; caller holds the lock.
  void CheckRunning(std::unique_lock<std::mutex>& lock);
  // Forgets wall-clock time the machine lost beyond kMaxLagNs; returns the wall clock.
  int64_t DropLag(std::unique_lock<std::mutex>& lock, int64_t now_ns);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point epoch_;  // the wall-clock time at which machine time 0 was
  Clock::time_point paused_at_{};
  bool paused_ = false;
  bool woken_ = false;
  int64_t answer_keys_until_ns_ = 0;  // machine time; see kAnswerKeysNs
  bool stopped_ = false;
  int stop_status_ = 0;
  // Set while paused or stopped, so that polls look at the mutex only then.
  std::atomic<bool> held_{false};
  uint32_t polls_until_clock_read_ = 0;  // the machine thread's own
};

}  // namespace window

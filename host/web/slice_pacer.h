// The page's clock: the machine runs in slices, and between them the browser's event loop runs.
//
// A web page has one thread for its program, and the intro's code is a blocking call stack that
// busy-waits on the retrace. So the machine yields: at an idle point where it has caught up
// with the page's clock it calls the yield function, which suspends the whole call stack and
// returns to the browser (an Asyncify sleep in the page); the page resumes it on its next tick,
// having moved the clock on by SetClock. The page's clock is the audio clock where sound plays,
// else the display's, and stands still while the page is hidden.
//
// The rules are the window's: while the program fills the card's block, polls move time on by
// the headless quantum and may run up to kMaxLeadNs ahead of the clock; once the block is full
// the machine waits for the clock to reach the next device event. A machine left behind the
// clock by more than kMaxLagNs (a slow slice, a busy tab) gives that time up instead of racing
// to make it up.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine.h"

namespace web {

class SlicePacer : public pc::Pacer {
 public:
  using Yield = std::function<void()>;

  static constexpr int64_t kMaxLagNs = 250'000'000;
  static constexpr int64_t kMaxLeadNs = 1'000'000;
  // Polls between two looks at the clock while the program fills its block.
  static constexpr uint32_t kPollsPerClockRead = 64;

  // yield returns when the page lets the machine run on.
  explicit SlicePacer(Yield yield) : yield_(std::move(yield)) {}

  int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) override;
  void WaitUntil(int64_t until_ns) override;

  // The page's clock in nanoseconds, from any origin; it only moves forward. The first call sets
  // the machine's time 0 to it.
  void SetClock(int64_t page_ns);
  // Ends a wait at once, at the next resume: a key has been pressed, and the event it makes
  // may be due before the one waited for.
  void Wake() { woken_ = true; }
  // Makes the machine throw pc::MachineStop{status} at its next idle point or wait.
  void Stop(int status);
  // Yields so far (one per slice).
  uint64_t yields() const { return yields_; }

 private:
  // The machine time the page's clock stands at, after giving up lag beyond kMaxLagNs.
  int64_t ClockNs(int64_t now_ns);
  // Yields until the clock reaches until_ns.
  void YieldUntil(int64_t until_ns);
  void Pause();
  void CheckRunning() const;

  Yield yield_;
  bool started_ = false;
  int64_t page_ns_ = 0;
  int64_t epoch_ns_ = 0;  // the page's clock at machine time 0
  bool woken_ = false;
  bool stopped_ = false;
  int stop_status_ = 0;
  uint32_t polls_until_clock_read_ = 0;
  uint64_t yields_ = 0;
};

}  // namespace web

// Real time for every front end: the machine's time follows a clock the front end supplies.
// The window's clock is the wall clock, and waiting on it sleeps; the page's is the clock the
// page sets between slices, and waiting on it yields to the browser.
//
// While the program has not yet filled the card's block since its last hand-over, every poll
// moves time on by the headless quantum, as the program needs those polls (each one mixes a
// byte) far more than it needs the time: a few hundred polls take microseconds of host time.
// Time may so run ahead of the clock, by kMaxLeadNs + kPollLeadNs at most; the clock is read
// only every kPollsPerClockRead polls to check that. Once the block is full, nothing the
// program does before the next device event changes any output, so time jumps to that event
// (to the headless clock's step at it, pc::VirtualPacer::JumpTarget): at once when it lies
// within kMaxLeadNs of the clock, else after waiting until the clock reaches it. A program that
// busy-waits on the retrace so costs next to no CPU, and one wait serves every event within the
// lead after the one it waited for (a retrace's start and end, the card's hand-over near them).
// A key (Wake) ends a wait at once; for kAnswerKeysNs after it the machine waits only to a lead
// before each event, so that a key that reached it a lead ahead of the clock is answered on
// screen as soon as without the lead.
//
// A long run of DOS services without an idle point moves time by each service's PC cost, as
// the headless clock does, held to the same lead: a program lost in a huge file still sees its
// retraces at the clock's pace, and the page still gets its slices.
//
// Pause freezes the machine's time; Stop switches the machine off (Machine::RequestStop) and
// ends any wait, so that the machine throws pc::MachineStop at its next safe point, within a
// long DOS transfer too.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/machine.h"

namespace host {

// What a front end supplies: a clock that only moves forward, a wait on it and a wake.
class RealTimeClock {
 public:
  virtual ~RealTimeClock() = default;
  // The clock's time in nanoseconds, from any origin.
  virtual int64_t NowNs() = 0;
  // Returns once the clock has reached until_ns, or earlier when woken: at once when Wake was
  // called since the last wait returned. Called on the machine's thread.
  virtual void WaitUntil(int64_t until_ns) = 0;
  // Ends the current or the next wait; from any thread the front end calls the policy from.
  virtual void Wake() = 0;
};

class RealTimePolicy : public pc::Pacer {
 public:
  // Behind the clock by more than this, the machine gives up the lost time instead of racing
  // to make it up (a stall of the host, not of the program).
  static constexpr int64_t kMaxLagNs = 250'000'000;
  // How far the machine's time may run ahead of the clock. Frames and sound reach the front end
  // up to this much early, which its sound queue absorbs; it stays below a frame (14.3 ms), so
  // a wait never passes two retraces and every frame is shown.
  static constexpr int64_t kMaxLeadNs = 13'000'000;
  // How long after a key the machine waits only to the lead's start before each event.
  static constexpr int64_t kAnswerKeysNs = 2'000'000'000;
  // Polls a jump to the lead's edge leaves to the program may take it this much further
  // before they wait for the clock.
  static constexpr int64_t kPollLeadNs = 2'000'000;
  // Polls between two looks at the clock while the program fills its block: the time they add
  // (kQuantumNs each) stays well inside kPollLeadNs.
  static constexpr uint32_t kPollsPerClockRead = 1024;

  // Machine time 0 is the clock's time now.
  RealTimePolicy(pc::Machine& machine, RealTimeClock& clock);

  int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) override;
  void WaitUntil(int64_t until_ns) override;
  int64_t ServiceTarget(int64_t now_ns, int64_t cost_ns) override;

  // From the front end (for the window, its own thread).
  // A key has been pressed: the event it makes may be due before the one waited for.
  void Wake();
  // A key has been pressed that reaches the machine only at the next retrace start (a recorded
  // session): the wait for the next event goes on, since time stopped at the clock's moment
  // would let the program look at the devices at a time no headless run of the same keys
  // looks; what answers the key is still shown as soon as the lead lets it.
  void AnswerKeySoon();
  void SetPaused(bool paused);
  bool paused() const;
  // Makes the machine throw pc::MachineStop{status} at its next safe point; the first status
  // stands.
  void Stop(int status);

 private:
  // The machine time the clock stands at, for a caller that holds mutex_.
  int64_t ClockNs(const std::lock_guard<std::mutex>& held) const;
  int64_t ClockNs() const;
  // Waits until the clock reaches until_ns or a key; true when a key ended it.
  bool SleepUntil(int64_t until_ns);
  // Waits out a pause and throws when stopped.
  void CheckRunning();
  // Forgets clock time the machine lost beyond kMaxLagNs; returns the clock.
  int64_t DropLag(int64_t now_ns);
  // Far enough ahead of the clock: waits until it is within half the lead of now_ns.
  void HoldBack(int64_t now_ns);

  pc::Machine& machine_;
  RealTimeClock& clock_;
  mutable std::mutex mutex_;
  int64_t epoch_ns_;  // the clock's time at machine time 0
  int64_t paused_at_ns_ = 0;
  bool paused_ = false;
  bool key_ = false;                  // a key came since the last wait
  int64_t answer_keys_until_ns_ = 0;  // machine time; see kAnswerKeysNs
  // Set while paused, so that polls look at the mutex only then.
  std::atomic<bool> held_{false};
  uint32_t polls_until_clock_read_ = 0;  // the machine thread's own
};

}  // namespace host

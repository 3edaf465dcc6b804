// Ctrl+C (SIGINT) and SIGTERM as a stop of the run that keeps what it made.
//
// While a StopSignals lives, both signals are blocked in the thread that made it and in every
// thread started after (the machine's, SDL's), and a thread of its own takes them with sigwait:
// no handler runs in the middle of the program's code, and what it does on a signal needs no
// care for async-signal safety. The first signal calls the action given; a second one, while
// the outputs are still being finished, ends the process at once, after the OnForcedExit
// actions that live at that moment.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <list>
#include <thread>

namespace host {

class StopSignals {
 public:
  // The shell's statuses of a process the signal ended: 128 + its number.
  static constexpr int kInterruptStatus = 128 + SIGINT;
  static constexpr int kTerminateStatus = 128 + SIGTERM;

  // action receives the exit status the shell gives a process the signal ended: 128 + its
  // number (130 for SIGINT, 143 for SIGTERM). It runs on the waiting thread.
  explicit StopSignals(std::function<void(int status)> action);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // 0 until a signal came, then its exit status.
  int status() const { return status_.load(std::memory_order_acquire); }

 private:
  std::function<void(int)> action_;
  sigset_t blocked_, previous_;
  std::atomic<int> status_{0};
  std::atomic<bool> done_{false};
  std::thread waiter_;
};

// What must be done even when a second signal ends the process at once (a recording put in
// place as far as it got): while one lives, its action runs on the signals' thread before the
// process ends. The action may take a lock its owner holds for short times only.
class OnForcedExit {
 public:
  explicit OnForcedExit(std::function<void()> action);
  ~OnForcedExit();
  OnForcedExit(const OnForcedExit&) = delete;
  OnForcedExit& operator=(const OnForcedExit&) = delete;

 private:
  std::list<std::function<void()>>::iterator entry_;
};

// The exit status of the stop signal the running StopSignals took, or 0: for front ends that
// wait on events of their own and look at it when they wake.
int StopSignalStatus();

}  // namespace host

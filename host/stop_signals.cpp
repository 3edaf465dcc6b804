#include "host/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <mutex>

namespace host {

namespace {

std::atomic<int> process_stop_status{0};

std::mutex& ForcedExitMutex() {
  static std::mutex mutex;
  return mutex;
}

std::list<std::function<void()>>& ForcedExitActions() {
  static std::list<std::function<void()>> actions;
  return actions;
}

[[noreturn]] void ExitNow(int status) {
  {
    std::lock_guard lock(ForcedExitMutex());
    for (const std::function<void()>& action : ForcedExitActions()) action();
  }
  _exit(status);
}

}  // namespace

OnForcedExit::OnForcedExit(std::function<void()> action) {
  std::lock_guard lock(ForcedExitMutex());
  entry_ = ForcedExitActions().insert(ForcedExitActions().end(), std::move(action));
}

OnForcedExit::~OnForcedExit() {
  std::lock_guard lock(ForcedExitMutex());
  ForcedExitActions().erase(entry_);
}

int StopSignalStatus() {
  return process_stop_status.load(std::memory_order_acquire);
}

StopSignals::StopSignals(std::function<void(int status)> action) : action_(std::move(action)) {
  sigemptyset(&blocked_);
  sigaddset(&blocked_, SIGINT);
  sigaddset(&blocked_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked_, &previous_);
  process_stop_status.store(0, std::memory_order_release);
  waiter_ = std::thread([this] {
    for (;;) {
      int signal = 0;
      if (sigwait(&blocked_, &signal) != 0) continue;
      if (done_.load(std::memory_order_acquire)) return;
      const int status = 128 + signal;
      if (status_.load(std::memory_order_acquire) != 0) ExitNow(status);
      status_.store(status, std::memory_order_release);
      process_stop_status.store(status, std::memory_order_release);
      action_(status);
    }
  });
}

StopSignals::~StopSignals() {
  done_.store(true, std::memory_order_release);
  // The waiter takes this one itself, as blocked in it: it sees done_ and returns.
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
  process_stop_status.store(0, std::memory_order_release);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace host

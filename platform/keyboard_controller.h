// The keyboard controller's data port 60h: it holds the last byte from the keyboard, and each
// byte raises IRQ 1. Scan code set 1: make codes, make + 80h for a release, E0h before the
// codes of the grey keys, typematic repeats as further make codes.
//   60h read: the latched byte; reading it frees the output buffer for the next byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/device.h"

namespace pc {

class Machine;

class KeyboardController : public Device {
 public:
  explicit KeyboardController(Machine& machine);

  uint8_t ReadPort(uint16_t port) override;
  void AdvanceTo(int64_t now_ns) override;
  int64_t NextEventNs() const override { return next_event_ns_.load(std::memory_order_acquire); }

  // Queues bytes from the keyboard; safe to call from another thread. Each byte is latched
  // into port 60h with its own IRQ 1, the next one once the previous was read: at the first
  // moment of virtual time after that read.
  void Push(uint8_t byte);
  // Called with context and each byte Push takes, on Push's thread, in order: what the keyboard
  // sent, for a recording of it. Null: nothing is called. Set while no other thread pushes.
  using Tap = void (*)(void* context, uint8_t byte);
  void SetTap(Tap tap, void* context) {
    tap_ = tap;
    tap_context_ = context;
  }

 private:
  // When the next byte can latch, or kNever; kept under the mutex, read without it.
  void UpdateNextEvent();

  Machine& machine_;
  Tap tap_ = nullptr;
  void* tap_context_ = nullptr;
  std::atomic<int64_t> next_event_ns_{kNever};
  std::mutex mutex_;
  std::deque<uint8_t> queue_;
  uint8_t data_ = 0;
  bool full_ = false;
  int64_t free_since_ns_ = 0;  // when the output buffer was last read
};

}  // namespace pc

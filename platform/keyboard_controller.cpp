#include "platform/keyboard_controller.h"

#include "platform/machine.h"
#include "platform/pic.h"

namespace pc {

namespace {
constexpr uint8_t kKeyboardIrq = 1;
}

KeyboardController::KeyboardController(Machine& machine) : machine_(machine) {
  machine_.MapPorts(0x60, 1, this);
  machine_.AddTimed(this);
  machine_.pic().ClaimLine(kKeyboardIrq);
}

uint8_t KeyboardController::ReadPort(uint16_t /*port*/) {
  std::lock_guard lock(mutex_);
  if (full_) {
    full_ = false;
    free_since_ns_ = machine_.now_ns();
    UpdateNextEvent();
    if (!queue_.empty()) machine_.Reschedule();
  }
  return data_;
}

void KeyboardController::AdvanceTo(int64_t now_ns) {
  std::lock_guard lock(mutex_);
  if (full_ || queue_.empty() || now_ns <= free_since_ns_) return;
  data_ = queue_.front();
  queue_.pop_front();
  full_ = true;
  UpdateNextEvent();
  machine_.pic().Raise(kKeyboardIrq);
}

void KeyboardController::UpdateNextEvent() {
  // A byte arrives just after the read that freed the buffer (a time already past when the
  // read was long ago: the machine then runs it at once).
  next_event_ns_.store(full_ || queue_.empty() ? kNever : free_since_ns_ + 1,
                       std::memory_order_release);
}

void KeyboardController::Push(uint8_t byte) {
  if (tap_) tap_(tap_context_, byte);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(byte);
    UpdateNextEvent();
  }
  machine_.Reschedule();
}

}  // namespace pc

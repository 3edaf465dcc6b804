#include "platform/keyboard_controller.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/pic.h"

namespace pc {

namespace {
constexpr uint8_t kKeyboardIrq = 1;
}

KeyboardController::KeyboardController(Machine& machine) : machine_(machine) {
  machine_.MapPorts(0x60, 1, this);
  machine_.AddTimed(this);
}

uint8_t KeyboardController::ReadPort(uint16_t /*port*/) {
  std::lock_guard lock(mutex_);
  if (full_) {
    full_ = false;
    free_since_ns_ = machine_.now_ns();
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
  machine_.pic().Raise(kKeyboardIrq);
}

int64_t KeyboardController::NextEventNs() const {
  std::lock_guard lock(mutex_);
  if (full_ || queue_.empty()) return kNever;
  // The byte arrives just after the read that freed the buffer, or at once when that read
  // lies in the past.
  return std::max(free_since_ns_ + 1, machine_.now_ns());
}

void KeyboardController::Push(uint8_t byte) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(byte);
  }
  machine_.Reschedule();
}

}  // namespace pc

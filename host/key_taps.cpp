/*
 * Paces keyboard bytes by retrace. Send splits them into key events and passes on at once what is
 * due; the rest queues in waiting_, which OnRetrace drains from the front as frames advance. Emit
 * records when each press and release was sent, and Due measures the next events against those
 * records. One mutex covers all of this state, and the sink runs under it, so the sink must not
 * call back into this object.
 */
#include "host/key_taps.h"

#include <algorithm>

#include "platform/scan_codes.h"

namespace host {

namespace {

constexpr uint8_t kPauseSequence = 0xE1;  // E1h and two bytes: half of Pause's sequence
constexpr uint16_t kGreyKey = 0x100;

}  // namespace

std::vector<KeyTaps::Event> KeyTaps::Split(std::span<const uint8_t> bytes) {
  std::vector<Event> events;
  size_t at = 0;
  while (at < bytes.size()) {
    Event event;
    const uint8_t first = bytes[at];
    size_t length = 1;
    if (first == kPauseSequence) {
      length = 3;
    } else if (first == pc::kGreyPrefix) {
      length = 2;
    }
    // A sequence cut short by the end of the span fails the size test below and goes out as
    // kOther.
    length = std::min(length, bytes.size() - at);
    event.bytes.assign(bytes.begin() + at, bytes.begin() + at + length);
    at += length;
    // A whole make or break code: a plain byte, or E0h and its byte.
    const bool grey = first == pc::kGreyPrefix;
    if (first != kPauseSequence && event.bytes.size() == (grey ? 2u : 1u) &&
        event.bytes.back() != pc::kGreyPrefix) {
      const uint8_t code = event.bytes.back();
      const auto make = static_cast<uint8_t>(code & ~pc::kBreakBit);
      // E0h 48h becomes key 148h while a plain 48h stays 48h, so a grey key and its keypad twin
      // are tracked apart.
      event.key = static_cast<uint16_t>(make | (grey ? kGreyKey : 0));
      if (code & pc::kBreakBit) {
        event.kind = Kind::kRelease;
        held_.erase(event.key);
      } else if (held_.insert(event.key).second) {
        event.kind = Kind::kPress;
      } else if (PressIsFresh(event.key)) {
        // Too soon for a keyboard's repeat: a release and a press that the desktop merged
        // (X11 reports a release and a press at the same instant as a repeat).
        Event release = event;
        release.kind = Kind::kRelease;
        release.bytes.back() = pc::BreakCode(code);
        events.push_back(std::move(release));
        event.kind = Kind::kPress;
      } else {
        event.kind = Kind::kRepeat;
      }
    }
    events.push_back(std::move(event));
  }
  return events;
}

bool KeyTaps::PressIsFresh(uint16_t key) const {
  for (const Event& waiting : waiting_) {
    if (waiting.kind == Kind::kPress && waiting.key == key) return true;
  }
  const auto pressed = sent_.find(key);
  // A press standing from retrace 10 is fresh up to 26. The sum is compared, not a difference,
  // because the press may stand from frame_ + 1 and an unsigned subtraction would wrap.
  return pressed != sent_.end() && frame_ < pressed->second + kFirstRepeatRetraces;
}

bool KeyTaps::Due(const Event& event) const {
  switch (event.kind) {
    case Kind::kPress:
      // The last release of any key counts here, not just this key's: one standing from retrace 11
      // holds the next press until 13.
      return !released_at_ || frame_ >= *released_at_ + kHoldRetraces;
    case Kind::kRelease: {
      const auto pressed = sent_.find(event.key);
      return pressed == sent_.end() || frame_ >= pressed->second + kHoldRetraces;
    }
    case Kind::kRepeat:
    case Kind::kOther:
      return true;
  }
  return true;
}

void KeyTaps::Emit(const Event& event, bool at_retrace_start) {
  const uint64_t stands_from = at_retrace_start ? frame_ : frame_ + 1;
  if (event.kind == Kind::kPress) sent_[event.key] = stands_from;
  if (event.kind == Kind::kRelease) {
    sent_.erase(event.key);
    released_at_ = stands_from;
  }
  sink_(event.bytes);
}

void KeyTaps::EmitDue() {
  // Looks only at the front, so a due event never overtakes an earlier one. Emitting a press also
  // restarts the wait of its own release, which ends the loop there.
  while (!waiting_.empty() && Due(waiting_.front())) {
    Emit(waiting_.front(), true);
    waiting_.pop_front();
  }
}

void KeyTaps::Send(std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  for (Event& event : Split(bytes)) {
    // With anything waiting, even a due event must queue behind it to keep the order.
    if (waiting_.empty() && Due(event)) {
      Emit(event, false);
    } else if (event.kind != Kind::kRepeat) {
      waiting_.push_back(std::move(event));
    }
  }
  if (waiting_.size() > kMaxWaiting) {
    // Emits without asking Due, but still through Emit, so sent_ and released_at_ stay right for
    // the events that follow.
    for (const Event& event : waiting_) Emit(event, false);
    waiting_.clear();
  }
}

void KeyTaps::OnRetrace(uint64_t frame) {
  std::lock_guard lock(mutex_);
  frame_ = frame;
  EmitDue();
}

}  // namespace host

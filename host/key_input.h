// A front end's keys on their way to the machine, the same for every front end. Quick taps are
// held until the program can see them (KeyTaps). While the session is recorded (KeyRecording),
// the bytes wait for the next retrace start, where a replay pushes them, and the pacer is only
// told to answer the key soon, since a wake would move the machine's time to a moment no replay
// has; otherwise the bytes go into the keyboard at once and the pacer is woken, so the program
// sees the key at its next poll.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host/key_recording.h"
#include "host/key_taps.h"
#include "host/real_time_policy.h"
#include "platform/machine.h"

namespace host {

class KeyInput {
 public:
  // The machine and the pacer must outlive the input.
  KeyInput(pc::Machine& machine, RealTimePolicy& pacer);

  // Records the session from now on (before the machine runs): every byte the keyboard gets.
  void Record() { recording_.emplace(machine_); }
  // The recording, or null when the session is not recorded.
  const KeyRecording* recording() const { return recording_ ? &*recording_ : nullptr; }

  // One key event's bytes (scan code set 1), from the front end's thread.
  void Send(std::span<const uint8_t> bytes);
  // At the start of each retrace, on the machine's thread.
  void OnRetrace(uint64_t frame);

 private:
  pc::Machine& machine_;
  RealTimePolicy& pacer_;
  std::optional<KeyRecording> recording_;
  KeyTaps taps_;
};

}  // namespace host

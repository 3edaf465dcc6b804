// What a chip of the virtual PC offers the machine: its ports and its own sense of time.
#pragma once

#include <cstdint>
#include <limits>

namespace pc {

inline constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

class Device {
 public:
  virtual ~Device() = default;

  // Port access; the machine calls these only for ports the device mapped.
  virtual uint8_t ReadPort(uint16_t /*port*/) { return 0xFF; }
  virtual void WritePort(uint16_t /*port*/, uint8_t /*value*/) {}

  // Bring the device's state up to virtual time now_ns (never earlier than the last call).
  virtual void AdvanceTo(int64_t /*now_ns*/) {}
  // The next time at which the device changes state by itself, or kNever. When this changes
  // for any reason other than AdvanceTo, the device calls Machine::Reschedule().
  virtual int64_t NextEventNs() const { return kNever; }
  // The next event that someone outside the device sees: an IRQ, a call on the host. Events
  // before it (a card fetching samples) may be run in one batch when the machine advances,
  // since the program does not run between them. Never earlier than NextEventNs().
  virtual int64_t NextWakeNs() const { return NextEventNs(); }
};

}  // namespace pc

// The first 8259 interrupt controller.
//   20h write: 20h = non-specific end of interrupt (clears the highest in-service bit);
//              0Ah / 0Bh = the next read of 20h gives the request / in-service register.
//   21h read/write: the interrupt mask register (bit set = line masked).
// Requests are edge-triggered: Raise() latches a request; it is delivered at the machine's
// next safe point when its line is unmasked and no line of equal or higher priority (lower
// number) is in service.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/device.h"

namespace pc {

class Machine;

class Pic : public Device {
 public:
  explicit Pic(Machine& machine);

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

  void Raise(uint8_t irq);
  // A device that raises line irq says so at its start. Enabling a line that no device
  // raises, other than the timer's and the cascade's, is reported to the machine
  // (IrqWithoutDevice).
  void ClaimLine(uint8_t irq) { claimed_ |= static_cast<uint8_t>(1u << (irq & 7)); }
  bool claimed(uint8_t irq) const { return (claimed_ >> (irq & 7) & 1) != 0; }
  // The line to deliver now, or -1.
  int Pending() const {
    const auto waiting = static_cast<uint8_t>(requests_ & ~mask_);
    if (!waiting) return -1;
    const int line = std::countr_zero(waiting);
    // A line waits while it or a line of higher priority (lower number) is in service.
    return in_service_ && line >= std::countr_zero(in_service_) ? -1 : line;
  }
  // Moves line irq's request to in service, as the CPU's interrupt acknowledge does.
  void Acknowledge(uint8_t irq);

  uint8_t mask() const { return mask_; }
  uint8_t requests() const { return requests_; }
  uint8_t in_service() const { return in_service_; }

 private:
  Machine& machine_;
  uint8_t mask_;
  uint8_t requests_ = 0;
  uint8_t in_service_ = 0;
  uint8_t claimed_ = 0;  // lines some device raises
  bool read_in_service_ = false;
};

}  // namespace pc

#include "platform/pic.h"

#include <bit>

#include "platform/machine.h"

namespace pc {

namespace {

// The mask a PC BIOS leaves at boot: the timer (IRQ 0), the keyboard (IRQ 1) and the cascade
// (IRQ 2) enabled, every other line masked until its driver enables it.
constexpr uint8_t kBootMask = 0xF8;
// Lines of the system board itself: the timer (IRQ 0) and the cascade from the second
// controller (IRQ 2). A program that masks everything and then puts the BIOS's mask back
// enables them again, and that says nothing about a device it expects.
constexpr uint8_t kBoardLines = 0x05;

// Command words written to port 20h: bits 4-3 are 00 for an OCW2 (end of interrupt), 01 for an
// OCW3 (register select); bit 4 set starts initialisation (ICW1).
constexpr uint8_t kCommandKind = 0x18;
constexpr uint8_t kOcw2 = 0x00;
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kNonSpecificEoi = 0x20;
constexpr uint8_t kSpecificEoi = 0x60;   // + line in bits 2-0
constexpr uint8_t kReadRegister = 0x02;  // OCW3: bit 1 = the next read selects by bit 0
constexpr uint8_t kReadInService = 0x01;

// Lines are ranked by number: the lowest set bit is the highest priority.
int HighestPriority(uint8_t bits) {
  return bits ? std::countr_zero(bits) : 8;
}

}  // namespace

Pic::Pic(Machine& machine) : machine_(machine), mask_(kBootMask) {
  machine_.MapPorts(0x20, 2, this);
}

uint8_t Pic::ReadPort(uint16_t port) {
  if (port == 0x21) return mask_;
  return read_in_service_ ? in_service_ : requests_;
}

void Pic::WritePort(uint16_t port, uint8_t value) {
  if (port == 0x21) {
    const auto enabled = static_cast<uint8_t>(mask_ & ~value & ~(claimed_ | kBoardLines));
    mask_ = value;
    for (uint8_t line = 0; line < 8; ++line) {
      if (enabled >> line & 1) machine_.Observe(IrqWithoutDevice{line});
    }
    return;
  }
  switch (value & kCommandKind) {
    case kOcw2:
      if ((value & 0xE0) == kNonSpecificEoi) {
        const int line = HighestPriority(in_service_);
        if (line < 8) in_service_ &= static_cast<uint8_t>(~(1u << line));
      } else if ((value & 0xE0) == kSpecificEoi) {
        in_service_ &= static_cast<uint8_t>(~(1u << (value & 7)));
      }
      break;
    case kOcw3:
      if (value & kReadRegister) read_in_service_ = (value & kReadInService) != 0;
      break;
    default:
      // Initialisation words: the BIOS programmed the controller at boot (vectors 8-15, edge
      // triggered); a program that starts again is not modelled and changes nothing.
      break;
  }
}

void Pic::Raise(uint8_t irq) {
  if (irq < 8) requests_ |= static_cast<uint8_t>(1u << irq);
}

void Pic::Acknowledge(uint8_t irq) {
  const auto bit = static_cast<uint8_t>(1u << (irq & 7));
  requests_ &= static_cast<uint8_t>(~bit);
  in_service_ |= bit;
}

}  // namespace pc

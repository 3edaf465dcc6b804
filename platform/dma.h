// The 8237 DMA controller, 8-bit channels 0-3, with the PC/AT page registers.
//   00h-07h: address (2n) and count (2n+1) of channel n, low byte then high byte through the
//            byte flip-flop; reads give the current address and count the same way.
//   08h read: status, bits 0-3 = channel reached terminal count since the last read.
//   0Ah: single mask (bits 0-1 channel, bit 2 set = masked).  0Bh: mode (bits 0-1 channel,
//        bits 2-3 transfer type, bit 4 auto-initialise, bit 5 address decrement).
//   0Ch: clear flip-flop.  0Dh: master clear (all masked).  0Eh: clear all masks.
//   0Fh: write all mask bits.
//   87h, 83h, 81h, 82h: page (address bits 16-23) of channels 0, 1, 2, 3.
// The address counter wraps inside its 64 KiB page as the chip's did: a transfer that
// crosses a 64 KiB boundary reads the start of the same page.
#pragma once

#include <array>
#include <cstdint>

#include "platform/device.h"

namespace pc {

class Machine;

class Dma : public Device {
 public:
  explicit Dma(Machine& machine);

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

  // A device on channel takes its next byte from memory. False when the channel is masked or
  // its transfer has reached terminal count (then nothing moves).
  bool Transfer(uint8_t channel, uint8_t& byte);
  // True once the last byte of the programmed count was moved (until the count is rewritten
  // or auto-initialisation reloads it).
  bool TerminalCount(uint8_t channel) const;
  // A device that takes bytes on channel says so at its start. Unmasking a single channel
  // (port 0Ah) that no device uses is reported to the machine (DmaWithoutDevice).
  void ClaimChannel(uint8_t channel) { claimed_ |= static_cast<uint8_t>(1u << (channel & 3)); }

  struct Channel {
    uint16_t base_address = 0, base_count = 0;
    uint16_t address = 0, count = 0;
    uint8_t page = 0, mode = 0;
    bool masked = true;
    bool terminal = false;
  };
  const Channel& channel(uint8_t n) const { return channels_[n & 3]; }

 private:
  // Writes the low or high byte of a 16-bit register, as the flip-flop selects, and toggles it.
  void WriteHalf(uint16_t& base, uint16_t& current, uint8_t value);
  uint8_t ReadHalf(uint16_t value);

  Machine& machine_;
  std::array<Channel, 4> channels_{};
  bool flip_flop_high_ = false;
  uint8_t status_ = 0;
  uint8_t claimed_ = 0;  // channels some device uses
};

}  // namespace pc

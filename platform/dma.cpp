/*
 * Moves bytes from the virtual machine's memory to a device, one per Transfer call, under
 * registers the program sets through ports. Port writes fill a base and a current copy of each
 * address and count; Transfer uses up the current copy and reloads it from the base under
 * auto-initialise. One flip-flop, shared by all four channels and by reads and writes, picks the
 * byte half, so a program clears it through 0Ch before a pair.
 */
#include "platform/dma.h"

#include "platform/machine.h"

namespace pc {

namespace {

constexpr uint8_t kModeAutoInit = 0x10;
constexpr uint8_t kModeDecrement = 0x20;
constexpr uint8_t kMaskSet = 0x04;

// The PC/AT page register of each 8-bit channel.
constexpr std::array<uint16_t, 4> kPagePorts{0x87, 0x83, 0x81, 0x82};

}  // namespace

Dma::Dma(Machine& machine) : machine_(machine) {
  machine_.MapPorts(0x00, 0x10, this);
  for (uint16_t port : kPagePorts) machine_.MapPorts(port, 1, this);
}

void Dma::WriteHalf(uint16_t& base, uint16_t& current, uint8_t value) {
  base = flip_flop_high_ ? static_cast<uint16_t>((base & 0x00FF) | value << 8)
                         : static_cast<uint16_t>((base & 0xFF00) | value);
  // Either half reloads the whole current register, so a single byte written mid-transfer also
  // discards the progress made in the other half.
  current = base;
  flip_flop_high_ = !flip_flop_high_;
}

uint8_t Dma::ReadHalf(uint16_t value) {
  const auto half = static_cast<uint8_t>(flip_flop_high_ ? value >> 8 : value);
  flip_flop_high_ = !flip_flop_high_;
  return half;
}

uint8_t Dma::ReadPort(uint16_t port) {
  if (port < 0x08) {
    const Channel& c = channels_[port >> 1];
    return ReadHalf(port & 1 ? c.count : c.address);
  }
  if (port == 0x08) {
    const uint8_t status = status_;
    // Reading clears only these bits; a channel's terminal flag stays set.
    status_ = 0;
    return status;
  }
  for (uint8_t n = 0; n < 4; ++n) {
    if (port == kPagePorts[n]) return channels_[n].page;
  }
  return 0xFF;
}

void Dma::WritePort(uint16_t port, uint8_t value) {
  if (port < 0x08) {
    Channel& c = channels_[port >> 1];
    if (port & 1) {
      WriteHalf(c.base_count, c.count, value);
    } else {
      WriteHalf(c.base_address, c.address, value);
    }
    // The mask set at terminal count stays, so the channel must still be unmasked.
    c.terminal = false;
    return;
  }
  switch (port) {
    case 0x0A: {
      const auto n = static_cast<uint8_t>(value & 3);
      channels_[n].masked = (value & kMaskSet) != 0;
      if (!channels_[n].masked && !(claimed_ >> n & 1)) machine_.Observe(DmaWithoutDevice{n});
      return;
    }
    case 0x0B:
      channels_[value & 3].mode = value;
      return;
    case 0x0C:
      flip_flop_high_ = false;
      return;
    case 0x0D:
      for (Channel& c : channels_) c.masked = true;
      flip_flop_high_ = false;
      status_ = 0;
      return;
    case 0x0E:
      for (Channel& c : channels_) c.masked = false;
      return;
    case 0x0F:
      for (uint8_t n = 0; n < 4; ++n) channels_[n].masked = (value >> n & 1) != 0;
      return;
    default:
      break;
  }
  for (uint8_t n = 0; n < 4; ++n) {
    if (port == kPagePorts[n]) channels_[n].page = value;
  }
}

bool Dma::Transfer(uint8_t channel, uint8_t& byte) {
  if (channel > 3) return false;
  Channel& c = channels_[channel];
  // Unmasking alone does not restart a finished channel: terminal holds it until an address or
  // count byte is written.
  if (c.masked || c.terminal) return false;
  // Above the machine's memory nothing answers on the bus.
  const uint32_t linear = uint32_t{c.page} << 16 | c.address;
  byte = linear < Memory::kSize ? machine_.memory().Data()[linear] : 0xFF;
  // Only the low 16 bits count: the page register does not follow a carry.
  c.address = static_cast<uint16_t>(c.mode & kModeDecrement ? c.address - 1 : c.address + 1);
  // Tested before the decrement, so a count of 3 moves four bytes and leaves 0xFFFF unless
  // auto-initialise reloads it.
  if (c.count-- == 0) {
    status_ |= static_cast<uint8_t>(1u << channel);
    if (c.mode & kModeAutoInit) {
      c.address = c.base_address;
      c.count = c.base_count;
    } else {
      c.terminal = true;
      c.masked = true;
    }
  }
  return true;
}

bool Dma::TerminalCount(uint8_t channel) const {
  return channel < 4 && channels_[channel].terminal;
}

}  // namespace pc

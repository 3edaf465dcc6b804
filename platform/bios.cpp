#include "platform/bios.h"

#include <string_view>

#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "platform/teletype_screen.h"
#include "platform/vga.h"

namespace pc {

namespace {

constexpr uint8_t kModeNumberBits = 0x7F;  // bit 7 of AL asks to keep video memory
constexpr uint8_t kUnsupported = 0x86;     // AH after a function the BIOS does not have
constexpr int64_t kNsPerUs = 1000;

// The character of a key without shift, by scan code (set 1): letters, digits, Enter, Esc
// and Space; 0 for every other key.
uint8_t KeyCharacter(uint8_t scan_code) {
  constexpr std::string_view kRow1 = "1234567890", kRow2 = "qwertyuiop", kRow3 = "asdfghjkl",
                             kRow4 = "zxcvbnm";
  auto in = [&](uint8_t first, std::string_view keys) -> uint8_t {
    return scan_code >= first && scan_code < first + keys.size()
               ? static_cast<uint8_t>(keys[scan_code - first])
               : 0;
  };
  if (scan_code == key::kEsc.make) return 0x1B;
  if (scan_code == key::kEnter.make) return 0x0D;
  if (scan_code == key::kSpace.make) return ' ';
  return in(key::k1.make, kRow1) | in(key::kQ.make, kRow2) | in(key::kA.make, kRow3) |
         in(key::kZ.make, kRow4);
}

}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {
  TeletypeScreen(machine_.memory(), machine_.vga().mode()).Reset();
}

// The video functions here: 00h set mode, 0Eh teletype (AL the character, BL its colour in a
// graphics mode); the others do nothing.
void Bios::Video(Regs& regs) {
  switch (regs.ah()) {
    case 0x00:
      machine_.vga().SetMode(regs.al() & kModeNumberBits);
      TeletypeScreen(machine_.memory(), machine_.vga().mode()).Reset();
      break;
    case 0x0E:
      Teletype(regs.al(), regs.bl());
      break;
    default:
      break;
  }
}

void Bios::System(Regs& regs) {
  if (regs.ah() != 0x86) {
    regs.carry = true;
    regs.set_ah(kUnsupported);
    return;
  }
  const int64_t delay_us = int64_t{regs.cx} << 16 | regs.dx;
  machine_.Wait(delay_us * kNsPerUs);
  regs.carry = false;
}

// Waits, letting interrupts in, until the keyboard handler has stored a key.
void Bios::Keyboard(Regs& regs) {
  if (regs.ah() != 0x00) return;
  while (keys_.empty()) machine_.Relax();
  const uint8_t scan_code = keys_.front();
  keys_.pop_front();
  regs.set_ah(scan_code);
  regs.set_al(KeyCharacter(scan_code));
}

void Bios::StoreKey(uint8_t scan_code) {
  if (keys_.size() < kKeyBufferKeys) keys_.push_back(scan_code);
}

void Bios::Teletype(uint8_t byte, uint8_t colour) {
  const uint8_t mode = machine_.vga().mode();
  if (TeletypeScreen::Supports(mode)) TeletypeScreen(machine_.memory(), mode).Put(byte, colour);
}

}  // namespace pc

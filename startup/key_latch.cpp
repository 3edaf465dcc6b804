/*
 * Exchanges the int 9 vector through DOS and, at each keyboard interrupt, turns presses and
 * releases of the watched keys into mask bits. Everything is kept in Data().startup.keyLatch, so
 * the vector saved there must stay intact until the keyboard is unhooked.
 */
#include "startup/key_latch.h"

#include "platform/pc.h"
#include "platform/scan_codes.h"
#include "startup/data_segment.h"

namespace {

constexpr uint8_t kDosService = 0x21;
constexpr uint8_t kGetVector = 0x35;
constexpr uint8_t kSetVector = 0x25;
constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

void SetKeyboardVector(pc::Far handler) {
  pc::Regs regs;
  regs.ax = kSetVector << 8 | kKeyboardVector;
  regs.ds = handler.segment;
  regs.dx = handler.offset;
  pc::Int(kDosService, regs);
}

}  // namespace

void HookKeyboard() {
  pc::Regs regs;
  regs.ax = kGetVector << 8 | kKeyboardVector;
  pc::Int(kDosService, regs);
  Data().startup.keyLatch.savedVector = pc::Far{regs.bx, regs.es};
  SetKeyboardVector(pc::RoutineFar(KeyboardHandler));
}

void UnhookKeyboard() {
  SetKeyboardVector(Data().startup.keyLatch.savedVector);
}

uint32_t KeyboardHandler(uint32_t) {
  const uint8_t code = pc::In8(kKeyboardData);
  KeyLatch& latch = Data().startup.keyLatch;
  latch.lastScanCode = code;
  // A release sends the press code with the break bit set. With 1Eh in watchedKeys[2], code 1Eh
  // sets mask bit 2 (04h); code 9Eh has base 1Eh and clears it.
  const uint8_t base = code & static_cast<uint8_t>(~pc::kBreakBit);
  for (int i = 0; i < 8; ++i) {
    const uint8_t bit = static_cast<uint8_t>(1u << i);
    if (code == latch.watchedKeys[i]) {
      latch.watchedMask |= bit;
    } else if (base == latch.watchedKeys[i]) {
      latch.watchedMask &= static_cast<uint8_t>(~bit);
    }
  }
  // The BIOS handler is not chained: while this one is installed the BIOS sees no keys.
  pc::Out8(kPicCommand, kEndOfInterrupt);
  return 0;
}

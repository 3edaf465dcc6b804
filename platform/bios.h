// The BIOS services: int 10h AH=00h set video mode, AH=0Eh teletype (the one DOS prints
// through); int 15h AH=86h wait CX:DX microseconds; int 16h AH=00h read a key (scan code in
// AH, character in AL) from the keys that the platform's default keyboard handler collected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/regs.h"

namespace pc {

class Machine;

class Bios {
 public:
  // The BIOS keyboard buffer: 16 words in a ring, one always empty.
  static constexpr size_t kKeyBufferKeys = 15;

  explicit Bios(Machine& machine);

  void Video(Regs& regs);     // int 10h
  void System(Regs& regs);    // int 15h
  void Keyboard(Regs& regs);  // int 16h

  // The platform's default int 9 handler stores make codes here; a full buffer drops the key.
  void StoreKey(uint8_t scan_code);
  size_t stored_keys() const { return keys_.size(); }

  // One byte through the teletype onto the screen: a text mode's cells, or mode 13h's pixels
  // with the character's set pixels in colour; nothing in the other graphics modes.
  void Teletype(uint8_t byte, uint8_t colour);

 private:
  Machine& machine_;
  std::deque<uint8_t> keys_;
};

}  // namespace pc

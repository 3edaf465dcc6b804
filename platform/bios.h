// The BIOS services: int 10h AH=00h set video mode; int 15h AH=86h wait CX:DX microseconds;
// int 16h AH=00h read a key (scan code in AH, character in AL) from the keys that the
// platform's default keyboard handler collected.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/regs.h"

namespace pc {

class Machine;

class Bios {
 public:
  explicit Bios(Machine& machine);

  void Video(Regs& regs);     // int 10h
  void System(Regs& regs);    // int 15h
  void Keyboard(Regs& regs);  // int 16h

  // The platform's default int 9 handler stores make codes here.
  void StoreKey(uint8_t scan_code);

 private:
  Machine& machine_;
  std::deque<uint8_t> keys_;
};

}  // namespace pc

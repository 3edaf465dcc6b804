// The machine as the processor running program code sees it: memory, I/O ports, software
// interrupts (the DOS and BIOS services), the interrupt flag, far calls, where DOS loaded the
// program, and termination. Program code reaches nothing else of the machine (pc.h).
//
// The Machine is the only Cpu there is: it provides this interface as its base, so that the
// inline accessors read its memory and layout directly, without a call or a virtual dispatch.
#pragma once

#include <cstdint>

#include "platform/far.h"
#include "platform/memory.h"
#include "platform/regs.h"

namespace pc {

class Machine;

// Where the program's memory block lies, as DOS built it.
struct ProgramLayout {
  uint16_t psp = 0;    // program segment prefix (256 bytes; starts with int 20h)
  uint16_t code = 0;   // where registered routines get their far addresses
  uint16_t data = 0;   // the data segment: the program's static records
  uint16_t stack = 0;  // 256-byte stack; the stack pointer starts at its top
  uint16_t sp = 0x100;
};

// A routine that program code reaches through a far pointer: an interrupt handler, a sprite
// handler, a menu action. Interrupt handlers get 0 and their result is ignored.
using Routine = uint32_t (*)(uint32_t argument);

[[noreturn]] void NoCurrentMachine();

class Cpu {
 public:
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  // The processor of the machine that Machine::Run (or a ScopedMachine) made current on this
  // thread. Each thread runs one machine at a time; aborts when this one runs none.
  static Cpu& Current() {
    if (!current_) [[unlikely]]
      NoCurrentMachine();
    return *current_;
  }

  Memory& memory() { return memory_; }
  const ProgramLayout& program() const { return program_; }

  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  void Interrupt(uint8_t vector, Regs& regs);  // software interrupt: DOS and BIOS services
  void Relax();                                // a busy loop's idle point
  bool interrupt_flag() const { return interrupt_flag_; }
  void SetInterruptFlag(bool enabled);
  [[noreturn]] void Terminate(uint8_t status);

  // Routines as far pointers. A routine gets the next free address in the program's code
  // segment the first time it is asked for.
  Far RoutineFar(Routine routine);
  // Calls the code at address: a routine, or the terminate instruction of the PSP.
  uint32_t CallFar(Far address, uint32_t argument);

 private:
  friend class Machine;
  friend class ScopedMachine;

  Cpu() = default;
  ~Cpu() = default;
  Machine& machine();

  static constinit inline thread_local Cpu* current_ = nullptr;

  Memory memory_;
  ProgramLayout program_;
  bool interrupt_flag_ = true;
};

}  // namespace pc

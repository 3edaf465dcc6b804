// What program code sees of the machine it runs on: memory, ports, interrupts, far calls.
// The intro's code uses only these; it never touches the host.
#pragma once

#include <cstdint>

#include "platform/far.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/regs.h"

namespace pc {

// The machine that Machine::Run (or a ScopedMachine) made current.
inline Machine* current_machine = nullptr;
[[noreturn]] void NoCurrentMachine();
inline Machine& M() {
  if (!current_machine) NoCurrentMachine();
  return *current_machine;
}

// Makes a machine current for code run outside Machine::Run (tests).
class ScopedMachine {
 public:
  explicit ScopedMachine(Machine& machine);
  ~ScopedMachine();
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;

 private:
  Machine* previous_;
};

inline Memory& Mem() {
  return M().memory();
}
inline uint8_t In8(uint16_t port) {
  return M().In(port);
}
inline void Out8(uint16_t port, uint8_t value) {
  M().Out(port, value);
}
inline void Int(uint8_t vector, Regs& regs) {
  M().Interrupt(vector, regs);
}
inline void Relax() {
  M().Relax();
}
inline void DisableInterrupts() {
  M().SetInterruptFlag(false);
}
inline void EnableInterrupts() {
  M().SetInterruptFlag(true);
}

inline uint8_t Peek8(Far at) {
  return Mem().Read8(at);
}
inline void Poke8(Far at, uint8_t v) {
  Mem().Write8(at, v);
}
inline uint16_t Peek16(Far at) {
  return Mem().Read16(at);
}
inline void Poke16(Far at, uint16_t v) {
  Mem().Write16(at, v);
}
inline uint32_t Peek32(Far at) {
  return Mem().Read32(at);
}
inline void Poke32(Far at, uint32_t v) {
  Mem().Write32(at, v);
}
template <class T>
T& Ref(Far at) {
  return Mem().Ref<T>(at);
}

inline Far RoutineFar(Routine routine) {
  return M().RoutineFar(routine);
}
inline uint32_t CallFar(Far routine, uint32_t argument) {
  return M().CallFar(routine, argument);
}

}  // namespace pc

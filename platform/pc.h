// What program code sees of the machine it runs on: memory, ports, interrupts, far calls,
// the program's layout and termination, all on this thread's current processor (cpu.h).
// The intro's code uses only these; it never touches the rest of the machine or the host.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "platform/far.h"
#include "platform/memory.h"
#include "platform/regs.h"

namespace pc {

inline Memory& Mem() {
  return Cpu::Current().memory();
}
inline uint8_t In8(uint16_t port) {
  return Cpu::Current().In(port);
}
inline void Out8(uint16_t port, uint8_t value) {
  Cpu::Current().Out(port, value);
}
inline void Int(uint8_t vector, Regs& regs) {
  Cpu::Current().Interrupt(vector, regs);
}
inline void Relax() {
  Cpu::Current().Relax();
}
inline void DisableInterrupts() {
  Cpu::Current().SetInterruptFlag(false);
}
inline void EnableInterrupts() {
  Cpu::Current().SetInterruptFlag(true);
}
[[noreturn]] inline void Terminate(uint8_t status) {
  Cpu::Current().Terminate(status);
}
// Where DOS loaded the program.
inline const ProgramLayout& Layout() {
  return Cpu::Current().program();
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
  return Cpu::Current().RoutineFar(routine);
}
inline uint32_t CallFar(Far routine, uint32_t argument) {
  return Cpu::Current().CallFar(routine, argument);
}

}  // namespace pc

/*
 * Keeps the whole address space in one zero-filled host buffer. Wider reads and writes are
 * composed from byte accesses, low part first, so each byte's address goes through Far's own
 * addition, while Span hands out a raw pointer that runs on linearly.
 */
#include "platform/memory.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

Memory::Memory() : bytes_(new uint8_t[kSize]()) {}

uint16_t Memory::Read16(Far at) const {
  return static_cast<uint16_t>(Read8(at) | Read8(at + 1) << 8);
}

void Memory::Write16(Far at, uint16_t v) {
  Write8(at, static_cast<uint8_t>(v));
  Write8(at + 1, static_cast<uint8_t>(v >> 8));
}

uint32_t Memory::Read32(Far at) const { return Read16(at) | uint32_t{Read16(at + 2)} << 16; }

void Memory::Write32(Far at, uint32_t v) {
  Write16(at, static_cast<uint16_t>(v));
  Write16(at + 2, static_cast<uint16_t>(v >> 16));
}

uint8_t* Memory::Span(Far at, uint32_t length_bytes) {
  const uint32_t linear = at.Linear();
  // Comparing with the room left avoids a sum that could overflow: at linear 10FFEFh, 17 bytes
  // pass and 18 abort.
  if (length_bytes > kSize - linear) {
    std::fprintf(stderr, "memory span %04X:%04X + %u leaves the address space\n", at.segment,
                 at.offset, length_bytes);
    std::abort();
  }
  return bytes_.get() + linear;
}

const uint8_t* Memory::Span(Far at, uint32_t length_bytes) const {
  return const_cast<Memory*>(this)->Span(at, length_bytes);
}

}  // namespace pc

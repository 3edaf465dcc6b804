#include "platform/upper_memory.h"

namespace pc {

void FillUpperMemory(Memory& memory) {
  // xorshift32 from a fixed seed: varied words, identical on every machine and run.
  uint32_t state = 0x1994C800u;
  uint8_t* bytes = memory.Span(Far{0, kUpperMemorySegment}, kUpperMemoryBytes);
  for (uint32_t i = 0; i < kUpperMemoryBytes; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes[i] = static_cast<uint8_t>(state >> 24);
  }
}

}  // namespace pc

// Upper memory at C800h: an adapter ROM stand-in, a fixed pseudo-random pattern that is the
// same on every run.
#pragma once

#include "platform/memory.h"

namespace pc {

inline constexpr uint16_t kUpperMemorySegment = 0xC800;
inline constexpr uint32_t kUpperMemoryBytes = 0x8000;

void FillUpperMemory(Memory& memory);

}  // namespace pc

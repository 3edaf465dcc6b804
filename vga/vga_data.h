// The graphics subsystem's static records, part of the program's data segment.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

struct VgaData {
  uint8_t Palette[768] = {};  // red, green, blue per colour index, 6-bit DAC levels
};

#pragma pack(pop)

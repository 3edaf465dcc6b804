// The intro's own static records, part of the program's data segment.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

struct IntroData {
  uint8_t soundOn = 0;  // 1 = sound enabled (first byte of the configuration file)
};

#pragma pack(pop)

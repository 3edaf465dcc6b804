// The module player's static data area, part of the program's data segment.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

struct PlayerData {
  // The card settings, which the configuration file replaces at start.
  uint8_t portByte = 0x20;
  uint8_t irqLine = 5;
  uint8_t dmaChannel = 1;
};

#pragma pack(pop)

// The program's data segment: every subsystem's static records in one block of machine memory,
// so that each record has a far address and program code can link records by far pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "intro/intro_data.h"
#include "platform/far.h"
#include "player/player_data.h"
#include "startup/startup_data.h"
#include "vga/vga_data.h"

#pragma pack(push, 1)
struct DataSegment {
  StartupData startup;
  VgaData vga;
  PlayerData player;
  IntroData intro;
};
#pragma pack(pop)
static_assert(sizeof(DataSegment) <= 0x10000, "the data segment must fit one segment");

// The running program's data segment, in the current machine's memory.
DataSegment& Data();
// The far address (data segment : offset) of a byte inside Data().
pc::Far DataFar(const void* field);
// The initial contents of the data segment, as the program image holds them.
std::vector<uint8_t> DataSegmentImage();

// Reads a Scream Tracker 3 module into PatternMemory (5-byte cells) and SampleMemory
// (instrument records, then the sample bytes).
#pragma once

#include <cstdint>

#include "platform/far.h"

// name: far address of a zero-terminated file name. 0 = loaded, -1 = failed.
int16_t LoadSong(pc::Far name);

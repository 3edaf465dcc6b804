// The player's two song blocks and its note table.
#pragma once

#include <cstdint>

// Allocates PatternMemory (zeroed) and SampleMemory (filled with 80h) and reads NOTTABLE.SB
// into NoteTable. 0 = done; -1 = not enough memory (nothing held); -2 = the note table cannot
// be opened; -3 = it cannot be read or closed (both blocks stay held in either case).
int16_t InitPlayer();
// Releases PatternMemory, then SampleMemory; DOS errors are ignored.
void FreePlayer();

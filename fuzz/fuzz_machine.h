// What every fuzz target shares: a fresh virtual PC with the program image and its own data
// directory, per input, and the checks that end every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tests/support/program_machine.h"

// A data directory holding the intro's own built data files (the build's data directory), so a
// target can replace just the one file it fuzzes.
void CopyBuiltData(ProgramMachine& machine);
// The input as a span.
inline std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) {
  return {data, size};
}

// The program's block shrunk to PSP, data and stack, as the start-up leaves it, so that the
// routines under test can allocate from DOS; aborts the input when DOS refuses.
inline void ShrinkProgramBlock(ProgramMachine& program) {
  if (!program.ShrinkProgramBlock()) __builtin_trap();
}
// Aborts the input (a crash for libFuzzer) unless the arena's chain is intact and the largest
// free block is free_paragraphs again: whatever the routines took, they gave back.
void ExpectArenaRestored(pc::Machine& machine, uint16_t free_paragraphs);

// Starts the song that InitPlayer and LoadSong prepared and runs the mixer with a status read
// after each step, as the retrace wait polls, then stops it.
void PlaySong(int steps);

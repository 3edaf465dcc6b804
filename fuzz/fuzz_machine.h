// What every fuzz target shares: a fresh virtual PC with the program image and its own data
// directory, per input.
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

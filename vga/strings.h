// Zero-terminated string routines over far memory.
#pragma once

#include <cstdint>

#include "platform/far.h"

// Bytes before the terminator, counted in 8 bits.
uint8_t StringLength(pc::Far text);
void StringCopy(pc::Far dest, pc::Far src);
// Bytes before the first byte equal to ch, counted in 8 bits; does not stop at a terminator.
uint8_t StringIndexOf(uint8_t ch, pc::Far text);
uint8_t StringCharAt(pc::Far text, uint8_t i);
// -1, 0 or 1; unsigned bytes, and a longer string is the greater.
int16_t StringCompare(pc::Far a, pc::Far b);

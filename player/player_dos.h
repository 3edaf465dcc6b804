// The DOS services the player calls itself (int 21h), without the start-up file and memory
// layers. Each returns false (or the null pointer) when DOS sets the carry flag.
#pragma once

#include <cstdint>

#include "platform/far.h"

bool PlayerOpen(pc::Far name, uint16_t& handle);
// got: the bytes DOS delivered.
bool PlayerRead(uint16_t handle, uint16_t count, pc::Far buffer, uint16_t& got);
// Moves to position bytes from the start of the file; the result is not looked at.
void PlayerSeek(uint16_t handle, uint32_t position);
bool PlayerClose(uint16_t handle);
pc::Far PlayerAlloc(uint16_t paragraphs);
void PlayerFree(pc::Far block);
// Returns AL as the print-string service leaves it.
uint8_t PlayerPrint(pc::Far text);
[[noreturn]] void PlayerExit(uint8_t status);
pc::Far PlayerGetVector(uint8_t vector);
void PlayerSetVector(uint8_t vector, pc::Far handler);

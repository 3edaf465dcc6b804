// Taking control from DOS, console text, far calls, and the ways the program ends.
#pragma once

#include <cstdint>

#include "platform/far.h"

// Entered by DOS: pushes the far return address PSP:0000, shrinks the program's block to what it
// uses, prints the boot banner and jumps to mainRoutine. When mainRoutine returns, the program
// returns to PSP:0000, whose int 20h ends it with status 0 whatever mainRoutine returned.
[[noreturn]] void ProgramEntry(uint16_t (*mainRoutine)());

// Writes a DOS text (ended by "$", which is not printed) with the print-string service.
void PrintDosText(pc::Far text);

// Calls the routine at a far address with one 32-bit argument and returns its result.
uint32_t CallFarHandler(pc::Far routine, uint32_t argument);

// Returns at once; the default handler wherever a routine is needed but nothing is to be done.
uint32_t IdleHook(uint32_t argument = 0);

// Ends the program through DOS's terminate-with-status service.
[[noreturn]] void ExitWithStatus(uint8_t status);

// The PC keyboard's scan code set 1 for SDL's physical key positions.
//
// A key going down sends its make code, a key coming up the make code + 80h, and a held key
// repeats its make code (typematic). The grey keys of the 101-key keyboard (the separate
// arrows and editing block, right Ctrl and Alt, keypad Enter and /, the Windows keys) send E0h
// before each of their codes; Print Screen and Pause send their longer sequences.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

namespace window {

enum class KeyAction { kPress, kRepeat, kRelease };

// The bytes the keyboard sends for the key at scancode; empty for a key the PC keyboard does
// not have (and for Pause's release and repeat, which send nothing).
std::vector<uint8_t> ScanCodeBytes(SDL_Scancode scancode, KeyAction action);

}  // namespace window

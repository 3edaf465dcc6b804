// SDL's physical key positions on the PC keyboard (scan code set 1, platform/scan_codes.h).
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

#include "platform/scan_codes.h"

namespace window {

using pc::KeyAction;

// The PC key at scancode's position; key::kNone for a key the PC keyboard does not have.
pc::ScanKey KeyAt(SDL_Scancode scancode);

// The bytes the keyboard sends for the key at scancode.
std::vector<uint8_t> ScanCodeBytes(SDL_Scancode scancode, pc::KeyAction action);

}  // namespace window

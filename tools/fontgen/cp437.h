// Code page 437 as a VGA's character generator shows it.
#pragma once

#include <cstdint>

namespace fontgen {

// The code point that code page 437 byte b shows on a VGA screen: the control bytes as the
// symbols of the ROM font (0 is shown blank).
char32_t Cp437ToUnicode(uint8_t b);

}  // namespace fontgen

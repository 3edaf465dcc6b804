// The DAC palettes that a BIOS mode set loads: 6-bit red, green, blue per index.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

using DacPalette = std::array<uint8_t, 768>;

// Mode 3: the 64 colours of the EGA (entries 0-63); the attribute controller's 16 palette
// registers pick from them (see kTextAttributeDac). Entries 64-255 are black.
const DacPalette& TextModePalette();
// Mode 13h: 16 EGA colours, 16 greys, nine rings of 24 hues, eight black entries.
const DacPalette& Mode13hPalette();

// The attribute controller's palette registers after a mode 3 set: text colour n (0-15) is
// shown through DAC entry kTextAttributeDac[n].
inline constexpr std::array<uint8_t, 16> kTextAttributeDac{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace pc

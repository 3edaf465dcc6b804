// The VGA DAC's colours as 8-bit components, as every picture the hosts make shows them.
#pragma once

#include <array>
#include <cstdint>

namespace host {

// The DAC's 6-bit level as an 8-bit colour component: (v * 255 + 31) / 63, rounded to nearest.
constexpr uint8_t DacTo8Bit(uint8_t level) {
  return static_cast<uint8_t>(((level & 0x3F) * 255 + 31) / 63);
}

// One DAC entry (6-bit red, green, blue levels at rgb) as an opaque 0xAARRGGBB word.
constexpr uint32_t DacToArgb(const uint8_t* rgb) {
  return 0xFF000000u | uint32_t{DacTo8Bit(rgb[0])} << 16 | uint32_t{DacTo8Bit(rgb[1])} << 8 |
         DacTo8Bit(rgb[2]);
}

// The 256 entries of a DAC (6-bit red, green, blue levels) as 8-bit components.
inline std::array<uint8_t, 768> DacPalette8(const std::array<uint8_t, 768>& dac) {
  std::array<uint8_t, 768> palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = DacTo8Bit(dac[i]);
  return palette;
}

}  // namespace host

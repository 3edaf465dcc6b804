// The VGA DAC's colours as 8-bit components, as every picture the hosts make shows them.
#pragma once

#include <cstdint>

namespace host {

// The DAC's 6-bit level as an 8-bit colour component: (v * 255 + 31) / 63, rounded to nearest.
constexpr uint8_t DacTo8Bit(uint8_t level) {
  return static_cast<uint8_t>(((level & 0x3F) * 255 + 31) / 63);
}

}  // namespace host

// Writes 256-colour PCX pictures: version 5, 8 bits, one plane, run-length data, and the
// 256-colour palette (8-bit components) after its 0Ch marker.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pcx {

std::vector<uint8_t> Write(int width, int height, std::span<const uint8_t> pixels,
                           const std::array<uint8_t, 768>& palette_rgb8);

}  // namespace pcx

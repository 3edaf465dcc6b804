// A frame as the monitor showed it: its palette indices through the DAC, as 8-bit colours,
// and at the 4:3 size a screenshot is kept at.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/window/geometry.h"
#include "platform/vga.h"

namespace window {

// A picture of 8-bit red, green, blue triples, row by row.
struct RgbImage {
  Size size;
  std::vector<uint8_t> rgb;
};

// The DAC's 256 entries as 8-bit red, green, blue.
using RgbPalette = std::array<std::array<uint8_t, 3>, 256>;
RgbPalette Palette(const pc::Frame& frame);

// Each pixel's DAC entry, every 6-bit level scaled to 8 bits.
RgbImage ToRgb(const pc::Frame& frame);

// Scales as the window does: nearest neighbour up to the first whole multiple at or above
// size in each direction, then linear filtering down to size.
RgbImage ScaleSharp(const RgbImage& image, Size size);

}  // namespace window

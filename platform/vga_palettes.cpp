// Both palettes are generated here from the rules by which the VGA's default tables are
// built, rather than copied from any BIOS.
#include "platform/vga_palettes.h"

#include <algorithm>

namespace pc {

namespace {

void Set(DacPalette& p, int index, int red, int green, int blue) {
  p[index * 3] = static_cast<uint8_t>(red);
  p[index * 3 + 1] = static_cast<uint8_t>(green);
  p[index * 3 + 2] = static_cast<uint8_t>(blue);
}

// An EGA colour number rgbRGB: the upper-case bits give two thirds of full level (42), the
// lower-case bits one third (21).
void SetEga(DacPalette& p, int index, int rgbRGB) {
  const auto level = [rgbRGB](int high_bit, int low_bit) {
    return 42 * (rgbRGB >> high_bit & 1) + 21 * (rgbRGB >> low_bit & 1);
  };
  Set(p, index, level(2, 5), level(1, 4), level(0, 3));
}

DacPalette MakeTextModePalette() {
  DacPalette p{};
  for (int i = 0; i < 64; ++i) SetEga(p, i, i);
  return p;
}

// A ring of 24 hues from blue through magenta, red, yellow, green and cyan back towards blue.
// Each component steps between low and high in four equal steps.
void SetHueRing(DacPalette& p, int first, int high, int low) {
  const auto level = [high, low](int step) {
    return low + ((high - low) * std::clamp(step, 0, 4) + 2) / 4;
  };
  for (int h = 0; h < 24; ++h) {
    Set(p, first + h, level(std::min(h, 16 - h)), level(std::min(h - 8, 24 - h)),
        level(std::max(8 - h, h - 16)));
  }
}

DacPalette MakeMode13hPalette() {
  DacPalette p{};
  // The 16 text colours, as the attribute controller shows them in mode 3.
  for (int i = 0; i < 16; ++i) SetEga(p, i, kTextAttributeDac[i]);
  for (int i = 0; i < 16; ++i) {
    const int grey = (63 * i + 7) / 15;
    Set(p, 16 + i, grey, grey, grey);
  }
  // Three intensities, each at three saturations: the low end of every component is none,
  // about half, and about seven tenths of the high end.
  struct Ring {
    int high, low;
  };
  constexpr std::array<Ring, 9> kRings{
      {{63, 0}, {63, 31}, {63, 45}, {28, 0}, {28, 14}, {28, 20}, {16, 0}, {16, 8}, {16, 11}}};
  for (int r = 0; r < 9; ++r) SetHueRing(p, 32 + 24 * r, kRings[r].high, kRings[r].low);
  // Entries 248-255 stay black.
  return p;
}

}  // namespace

const DacPalette& TextModePalette() {
  static const DacPalette palette = MakeTextModePalette();
  return palette;
}

const DacPalette& Mode13hPalette() {
  static const DacPalette palette = MakeMode13hPalette();
  return palette;
}

}  // namespace pc

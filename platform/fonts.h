// The character fonts of the machine's VGA, built in: the 8x16 font of the text screen and
// the 8x8 font the BIOS draws characters with in the graphics modes. The build makes them
// from Debian's console fonts Uni2-VGA16 and Uni2-VGA8 (package console-setup-linux), each
// code page 437 byte mapped to the glyph of the code point it shows.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// One glyph per code page 437 byte: 8 pixels by Height rows, the leftmost pixel in bit 7.
template <int Height>
struct Font {
  std::array<std::array<uint8_t, Height>, 256> glyphs{};
};

using TextFont = Font<16>;
using GraphicsFont = Font<8>;

extern const TextFont kTextFont;
extern const GraphicsFont kGraphicsFont;

}  // namespace pc

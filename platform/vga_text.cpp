/*
 * Turns character and attribute pairs into palette indices, cell by cell, writing every pixel of
 * the picture once, so the buffer needs no clearing beforehand.
 */
#include "platform/vga_text.h"

#include "platform/vga_palettes.h"

namespace pc {

void RenderText(const uint8_t* cells, const TextFont& font, uint8_t* pixels) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t* cell = cells + (row * kTextColumns + column) * 2;
      const auto& glyph = font.glyphs[cell[0]];
      const uint8_t foreground = kTextAttributeDac[cell[1] & 0x0F];
      // Attribute 1Eh gives background colour 1, DAC entry 01h, and foreground colour 14, entry
      // 3Eh.
      const uint8_t background = kTextAttributeDac[cell[1] >> 4 & 0x07];
      uint8_t* out = pixels + row * kGlyphHeight * kTextPixelWidth + column * kGlyphWidth;
      for (int y = 0; y < kGlyphHeight; ++y, out += kTextPixelWidth) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          out[x] = glyph[y] & (0x80 >> x) ? foreground : background;
        }
      }
    }
  }
}

}  // namespace pc

// The text screen as it is seen: the 80x25 cells at B800h (character, attribute) drawn with an
// 8x16 font into a 640x400 picture of DAC indices.
#pragma once

#include <array>
#include <cstdint>

#include "platform/fonts.h"

namespace pc {

inline constexpr int kTextColumns = 80, kTextRows = 25;
inline constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
inline constexpr int kTextPixelWidth = kTextColumns * kGlyphWidth;  // 640
inline constexpr int kTextPixelHeight = kTextRows * kGlyphHeight;   // 400

// Draws 80x25 cells (character then attribute) into kTextPixelWidth x kTextPixelHeight pixels.
// Attribute bits 0-3 select the foreground, bits 4-6 the background; bit 7 (blink) shows the
// character steadily. Each colour becomes the DAC index the attribute controller maps it to.
void RenderText(const uint8_t* cells, const TextFont& font, uint8_t* pixels);

}  // namespace pc

// The packed run-length image format and the screen blitters.
//
// A PackedImage is rows of chunks, each row closed by 00h: 01h-7Fh is a literal of that many
// pixel bytes, 80h-FFh skips 256 - b pixels. Pixel FFh is transparent and is never stored.
#pragma once

#include <cstdint>

#include "platform/far.h"

constexpr uint8_t kTransparent = 0xFF;

// Packs the screen rectangle (x1, y1)-(x2, y2), corners included, to dest; returns its length.
uint16_t PackImage(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, pc::Far dest);
// Draws height rows of a packed image with its top-left corner at a screen offset.
void DrawPackedImage(uint16_t offset, pc::Far image, uint16_t height);
// Copies a raw width x height block to the screen.
void DrawRawImage(uint16_t offset, pc::Far image, uint16_t width, uint16_t height);
// Copies a width x height screen rectangle into a raw block.
void SaveScreenRect(uint16_t offset, pc::Far buffer, uint16_t width, uint16_t height);

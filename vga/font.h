// The 8 x 8 bitmap font cut from the sprite sheet, and text output on the graphics screen.
#pragma once

#include <cstdint>

#include "platform/far.h"

// Glyph cells on the sprite sheet: eight per row from (32, 80) to (95, 143).
constexpr uint8_t kGlyphCount = 64;
constexpr uint16_t kGlyphTableBytes = 2 * kGlyphCount;
constexpr uint16_t kGlyphBlockParagraphs = 264;
// The glyph drawn for a byte without a glyph of its own.
constexpr uint8_t kUnknownGlyph = 52;

// 0, or FFh when the glyph block could not be had or the glyphs do not fit it.
uint8_t BuildFont();
uint8_t GlyphIndex(uint8_t ch);
// The packed image of glyph number glyph, through the glyph block's table of offsets.
pc::Far GlyphImage(uint8_t glyph);
void DrawChar(uint8_t ch);
void SetTextCursor(uint16_t x, uint16_t y);
// Prints a zero-terminated text; bytes 01h, 07h, 08h and 0Ah are control bytes.
void PrintText(pc::Far text);
void PrintCentred(uint16_t y, pc::Far text);

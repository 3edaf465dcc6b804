// The colour rain: a 40 x 40 tile of colour gradients whose columns fall at their own speeds,
// repeated over the whole screen.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

constexpr uint8_t kTileSize = 40;
constexpr uint8_t kSpillRows = 5;
constexpr uint8_t kFirstRainColour = 16;

struct RainTable {
  uint8_t rows[kTileSize + kSpillRows][kTileSize];  // the tile, then the spill rows
  uint8_t steps[kTileSize];                         // rows each column falls per pass, 1-5
};

#pragma pack(pop)

constexpr uint16_t kRainTableParagraphs = 115;
constexpr uint16_t kRainBandParagraphs = 801;
constexpr uint16_t kRainBandBytes = 320 * kTileSize;
static_assert(sizeof(RainTable) <= kRainTableParagraphs * 16);

// A new table from the 80 arbitrary words at C800:0000; null when the block cannot be had.
// Switches the sprite list to full redraw.
pc::Far BuildRain();
// Rotates every column down by its step.
void RainStep(pc::Far table);
// Fills the screen with the tile, through the 40-line band.
void ShowRain(pc::Far table, pc::Far band);

/*
 * Animates a colour tile kept in a RainTable block that the caller holds. BuildRain comes first
 * and its result must be checked for null, because RainStep and ShowRain use the block unchecked.
 * Each pass then shifts the columns with RainStep and paints them with ShowRain.
 */
#include "intro/colour_rain.h"

#include <cstring>

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "vga/screen.h"

namespace {

// The upper memory area, where an adapter's ROM or nothing is found: arbitrary numbers.
constexpr uint16_t kUpperMemorySegment = 0xC800;
constexpr uint8_t kMaxStep = 5;
constexpr uint8_t kBandRepeats = 320 / kTileSize;
constexpr uint8_t kBandCopies = 200 / kTileSize;

uint16_t ArbitraryWord(uint8_t index) {
  return pc::Peek16(pc::Far{static_cast<uint16_t>(2 * index), kUpperMemorySegment});
}

}  // namespace

pc::Far BuildRain() {
  const pc::Far block = AllocParagraphs(kRainTableParagraphs);
  if (block.IsNull()) return block;
  RainTable& table = pc::Ref<RainTable>(block);
  for (uint8_t k = 0; k < kTileSize; ++k) {
    // Keeps the step within 1 to 5: a word of 13 gives 13 % 5 + 1 = 4. A larger step would carry
    // RainStep beyond the spill rows.
    table.steps[k] = static_cast<uint8_t>(ArbitraryWord(k) % kMaxStep + 1);
  }
  for (uint8_t k = 0; k < kTileSize; ++k) {
    const uint16_t phase = ArbitraryWord(static_cast<uint8_t>(kTileSize + k)) % kTileSize;
    for (uint8_t j = 0; j < kTileSize; ++j) {
      table.rows[j][k] = static_cast<uint8_t>(kFirstRainColour + (phase + j) % kTileSize);
    }
  }
  Data().vga.FullRedraw = 1;
  return block;
}

void RainStep(pc::Far block) {
  RainTable& table = pc::Ref<RainTable>(block);
  for (uint8_t k = 0; k < kTileSize; ++k) {
    const uint8_t step = table.steps[k];
    // Runs from the bottom up so that no row is overwritten before it is copied. With step 3, rows
    // 37 to 39 land in spill rows 40 to 42, and the next loop brings them back as rows 0 to 2.
    for (int j = kTileSize - 1; j >= 0; --j) table.rows[j + step][k] = table.rows[j][k];
    for (uint8_t j = 0; j < step; ++j) table.rows[j][k] = table.rows[kTileSize + j][k];
  }
}

void ShowRain(pc::Far block, pc::Far band) {
  const RainTable& table = pc::Ref<RainTable>(block);
  uint8_t* lines = pc::Mem().Span(band, kRainBandBytes);
  for (uint8_t j = 0; j < kTileSize; ++j) {
    for (uint8_t m = 0; m < kBandRepeats; ++m) {
      std::memcpy(lines + 320 * j + kTileSize * m, table.rows[j], kTileSize);
    }
  }
  uint8_t* screen = ScreenBytes(0, kRainBandBytes * kBandCopies);
  for (uint8_t copy = 0; copy < kBandCopies; ++copy) {
    std::memcpy(screen + kRainBandBytes * copy, lines, kRainBandBytes);
  }
}

#include "intro/demo_loop.h"

#include <cstring>

#include "intro/colour_rain.h"
#include "intro/script_reader.h"
#include "platform/pc.h"
#include "player/mixer.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "vga/font.h"
#include "vga/packed_image.h"
#include "vga/palette.h"
#include "vga/pcx.h"
#include "vga/sprites.h"

namespace {

constexpr uint16_t kPageOffset = 32 * 320;
constexpr uint16_t kCellGap = 1;             // glyphs advance 7; cells are 8 apart
constexpr uint16_t kRowGap = 7 * 320 - 320;  // after a row of 40 cells, 7 lines down
constexpr uint16_t kDrawnTitleLines = 71;    // the title's last packed line is not drawn

void ReleaseDemoBlocks() {
  auto& intro = Data().intro;
  FreeBlock(intro.titleImage);
  FreeBlock(intro.rainTable);
  FreeBlock(intro.rainBand);
  ReleaseScriptReader(intro.scriptReader);
  intro.titleImage = intro.rainTable = intro.rainBand = intro.scriptReader = pc::Far{};
}

int16_t EndDemo(int16_t result) {
  ReleaseDemoBlocks();
  return result;
}

}  // namespace

bool PackTitle(pc::Far titleImage, pc::Far scratch) {
  // Row by row, so that a title that packs too large stops before it overruns its block.
  uint16_t size = 0;
  for (uint16_t y = kTitleTop; y <= kTitleBottom; ++y) {
    const uint16_t row = PackImage(kTitleLeft, y, kTitleRight, y, scratch);
    if (row > kTitleLimit - size) return false;
    std::memcpy(pc::Mem().Span(titleImage + size, row), pc::Mem().Span(scratch, row), row);
    size = static_cast<uint16_t>(size + row);
  }
  return true;
}

void DrawTextPage(pc::Far reader) {
  auto& text = Data().vga.textCursor;
  const TextPage& page = pc::Ref<TextPage>(pc::Ref<ScriptReader>(reader).page);
  text.textOffset = kPageOffset;
  for (uint8_t row = 0; row < kPageRows; ++row) {
    for (uint8_t column = 0; column < kPageColumns; ++column) {
      DrawChar(page.cells[row * kPageColumns + column]);
      text.textOffset = static_cast<uint16_t>(text.textOffset + kCellGap);
    }
    text.textOffset = static_cast<uint16_t>(text.textOffset + kRowGap);
  }
  SetTextCursor(text.textX, text.textY);
}

int16_t RunDemo() {
  auto& intro = Data().intro;
  const uint8_t& key = Data().startup.keyLatch.lastScanCode;
  LoadPcx(DataFar(intro.menuPicture));
  intro.rainTable = BuildRain();
  intro.rainBand = AllocParagraphs(kRainBandParagraphs);
  intro.titleImage = AllocParagraphs(kTitleParagraphs);
  if (intro.rainTable.IsNull() || intro.rainBand.IsNull() || intro.titleImage.IsNull()) {
    return EndDemo(-1);
  }
  // The band is repainted at every pass, so it serves as the packer's scratch until then.
  if (!PackTitle(intro.titleImage, intro.rainBand)) return EndDemo(-2);
  intro.scriptReader = CreateScriptReader(DataFar(intro.scriptFile));
  if (intro.scriptReader.IsNull()) return EndDemo(-3);

  // The key that chose "start" may still be down.
  while (key < 128) {
    MixStep();
    pc::Relax();
  }
  while (key > 128) {
    RunSpriteHandlers();
    RainStep(intro.rainTable);
    if (ScriptStep(intro.scriptReader) != 0) return EndDemo(-3);
    WaitRetrace();
    ShowRain(intro.rainTable, intro.rainBand);
    DrawTextPage(intro.scriptReader);
    DrawSprites();
    WaitRetrace();
    DrawPackedImage(kTitleOffset, intro.titleImage, kDrawnTitleLines);
    DrawTextPage(intro.scriptReader);
    DrawSprites();
  }
  FadeOut();
  return EndDemo(0);
}

// Speed of the graphics routines that run per frame or per picture.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/support/program_machine.h"
#include "tools/pcx/pcx_writer.h"
#include "vga/font.h"
#include "vga/packed_image.h"
#include "vga/palette.h"
#include "vga/pcx.h"
#include "vga/sprites.h"

namespace {

// A machine in mode 13h whose program block is shrunk so blocks can be allocated.
class Bench {
 public:
  Bench() {
    program_.ShrinkProgramBlock();
    SetVideoMode(0x13);
  }
  // Mode 13h holds one byte per pixel, 320 x 200 = 64000 bytes, with pixel (x, y) at y * 320 + x.
  uint8_t* screen() { return pc::Mem().Span(pc::Far{0, 0xA000}, 64000); }
  pc::Far Text(const char* text) {
    // Four paragraphs are 64 bytes, so text may have at most 63 characters before its ending zero.
    // The block is not freed here.
    const pc::Far at = AllocParagraphs(4);
    for (uint16_t i = 0;; ++i) {
      pc::Poke8(at + i, static_cast<uint8_t>(text[i]));
      if (text[i] == 0) return at;
    }
  }
  ProgramMachine& program() { return program_; }

 private:
  ProgramMachine program_;
};

// A picture like the menu background: flat areas, gradients and detail.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> pixels(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The gradient peaks at 319 / 4 + 129 = 208 and the detail at 250, so no value wraps and
      // none equals 0xFF, which the title benchmark uses for transparency.
      pixels[y * 320 + x] = y < 60 ? 0 : static_cast<uint8_t>(y < 130 ? x / 4 + y : (x * y) % 251);
    }
  }
  return pixels;
}

void BM_LoadPcxFullScreen(benchmark::State& state) {
  Bench bench;
  std::array<uint8_t, 768> rgb{};
  bench.program().WriteFile("SMENU.PCX", pcx::Write(320, 200, Picture(), rgb));
  const pc::Far name = bench.Text("SMENU.PCX");
  for (auto _ : state) benchmark::DoNotOptimize(LoadPcx(name));
}
BENCHMARK(BM_LoadPcxFullScreen);

void BM_DrawChar(benchmark::State& state) {
  Bench bench;
  // A sheet of glyphs like the font's: strokes in 6 x 6 of each 8 x 8 cell, the rest transparent.
  uint8_t* screen = bench.screen();
  for (int i = 0; i < 64000; ++i) {
    const int x = i % 320 % 8, y = i / 320 % 8;
    // Gaps within the 6 x 6 area break up the runs: at (1, 1) the sum 2 gives a stroke, at (1, 2)
    // the sum 3 gives a transparent pixel.
    const bool stroke = x >= 1 && x <= 6 && y >= 1 && y <= 6 && (x + y) % 3 != 0;
    screen[i] = stroke ? static_cast<uint8_t>(i) | 1 : 0xFF;
  }
  if (BuildFont() != 0) state.SkipWithError("BuildFont failed");
  uint8_t ch = 'A';
  for (auto _ : state) {
    // Set before each call so that every character starts at column 100 of row 100, offset 32100,
    // wherever the previous call left the cursor.
    Data().vga.textCursor.textOffset = 100 * 320 + 100;
    DrawChar(ch);
    ch = ch == 'Z' ? 'A' : static_cast<uint8_t>(ch + 1);
  }
}
BENCHMARK(BM_DrawChar);

void BM_PackImageTitle(benchmark::State& state) {
  Bench bench;
  const std::vector<uint8_t> picture = Picture();
  uint8_t* screen = bench.screen();
  // Multiples of 5 turn transparent, zero included, so rows 0 to 59 become wholly transparent and
  // the rows below a mixture. The packed rectangle starts at row 40 and so covers both kinds.
  for (int i = 0; i < 64000; ++i) screen[i] = (picture[i] % 5 == 0) ? 0xFF : picture[i];
  const pc::Far dest = AllocParagraphs(0x1000);
  for (auto _ : state) benchmark::DoNotOptimize(PackImage(33, 40, 285, 111, dest));
}
BENCHMARK(BM_PackImageTitle);

void BM_DrawSpritesTransparent(benchmark::State& state) {
  Bench bench;
  uint8_t* screen = bench.screen();
  // The screen width is a multiple of 4, so the transparent pixels form vertical stripes: in the 8
  // x 8 image packed below they are columns 0 and 4.
  for (int i = 0; i < 64000; ++i) screen[i] = (i % 4 == 0) ? 0xFF : static_cast<uint8_t>(i);
  const pc::Far image = AllocParagraphs(16);
  PackImage(0, 0, 7, 7, image);
  const pc::Far record = CreateSprite();
  Sprite& sprite = pc::Ref<Sprite>(record);
  sprite.width = 8;
  sprite.height = 8;
  sprite.flags = FlagTransparent;
  sprite.image = image;
  // Four paragraphs are 64 bytes, one for each pixel of the 8 x 8 sprite.
  sprite.background = AllocParagraphs(4);
  SaveSpriteBackgrounds();
  uint16_t x = 0;
  for (auto _ : state) {
    sprite.x = x;
    sprite.y = 96;
    sprite.redraw = 1;
    DrawSprites();
    // x runs from 0 to 311, so the sprite's last column is at most 318 and stays on the screen.
    x = static_cast<uint16_t>((x + 1) % 312);
  }
}
BENCHMARK(BM_DrawSpritesTransparent);

}  // namespace

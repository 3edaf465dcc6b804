// The pictures: any SPRITES.PCX or SMENU.PCX is decoded by LoadPcx in mode 13h, the font is cut
// from it and the title rectangle packed from it, as the intro does with each. Nothing is read
// or written outside its buffers, and the blocks given back leave the arena as it was.
#include "fuzz/fuzz_machine.h"
#include "intro/colour_rain.h"
#include "intro/demo_loop.h"
#include "platform/dos.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "vga/font.h"
#include "vga/palette.h"
#include "vga/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramMachine program;
  pc::Machine& m = program.machine();
  program.WriteFile("SPRITES.PCX", Bytes(data, size));
  ShrinkProgramBlock(program);
  const uint16_t free_paragraphs = m.dos().LargestFreeParagraphs();
  SetVideoMode(0x13);

  if (LoadPcx(DataFar(Data().intro.spriteSheet)) == 0) {
    if (BuildFont() == 0) {
      for (int ch = 0; ch < 256; ++ch) DrawChar(static_cast<uint8_t>(ch));
    }
    const pc::Far title = AllocParagraphs(kTitleParagraphs);
    const pc::Far scratch = AllocParagraphs(kRainBandParagraphs);
    PackTitle(title, scratch);
    FreeBlock(scratch);
    FreeBlock(title);
  }
  FreeBlock(Data().vga.GlyphBlock);
  ExpectArenaRestored(m, free_paragraphs);
  return 0;
}

// The script: any veldrin.txt is opened by CreateScriptReader and stepped as the show steps it,
// the page drawn with the built font now and then. No step reads or writes outside the page
// and the reader, none hangs, and releasing the reader gives back all it took.
#include "fuzz/fuzz_machine.h"
#include "intro/demo_loop.h"
#include "intro/script_reader.h"
#include "platform/dos.h"
#include "platform/scan_codes.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "vga/font.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

constexpr int kSteps = 20000;
constexpr int kStepsPerDraw = 64;
constexpr uint8_t kEscPressed = pc::key::kEsc.make;  // what the script's \X leaves in the latch

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramMachine program;
  pc::Machine& m = program.machine();
  CopyBuiltData(program);
  program.WriteFile("veldrin.txt", Bytes(data, size));
  ShrinkProgramBlock(program);
  const uint16_t free_paragraphs = m.dos().LargestFreeParagraphs();
  SetVideoMode(0x13);
  if (LoadPcx(DataFar(Data().intro.spriteSheet)) != 0 || BuildFont() != 0) __builtin_trap();

  const uint8_t& key = Data().startup.keyLatch.lastScanCode;
  const pc::Far reader = CreateScriptReader(DataFar(Data().intro.scriptFile));
  if (reader.IsNull()) __builtin_trap();  // the file is there and memory is plenty
  for (int step = 0; step < kSteps && key != kEscPressed; ++step) {
    if (ScriptStep(reader) != 0) break;
    if (step % kStepsPerDraw == 0) DrawTextPage(reader);
  }
  ReleaseScriptReader(reader);
  FreeBlock(Data().vga.GlyphBlock);
  ExpectArenaRestored(m, free_paragraphs);
  return 0;
}

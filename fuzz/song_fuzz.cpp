// The song: any veldrin.s3m is loaded by LoadSong (after InitPlayer with the built note table)
// and, when it loads, played for a few thousand output bytes. No byte outside its buffers is
// read or written, nothing hangs, and FreePlayer leaves the arena as it found it.
#include "fuzz/fuzz_machine.h"
#include "platform/dos.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "startup/data_segment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramMachine program;
  pc::Machine& m = program.machine();
  CopyBuiltData(program);
  program.WriteFile("veldrin.s3m", Bytes(data, size));
  ShrinkProgramBlock(m);
  const uint16_t free_paragraphs = m.dos().LargestFreeParagraphs();

  if (InitPlayer() != 0) __builtin_trap();  // the built note table always loads
  if (LoadSong(DataFar(Data().intro.songFile)) == 0) PlaySong(4000);
  FreePlayer();
  ExpectArenaRestored(m, free_paragraphs);
  return 0;
}

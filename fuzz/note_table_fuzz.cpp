// The note table: any NOTTABLE.SB goes through InitPlayer; when it is taken, the built song is
// loaded and played with its steps, whatever they are. Nothing reads or writes outside its
// buffers and FreePlayer leaves the arena as it found it.
#include "fuzz/fuzz_machine.h"
#include "platform/dos.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "startup/data_segment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramMachine program;
  pc::Machine& m = program.machine();
  CopyBuiltData(program);
  program.WriteFile("NOTTABLE.SB", Bytes(data, size));
  ShrinkProgramBlock(program);
  const uint16_t free_paragraphs = m.dos().LargestFreeParagraphs();

  const int16_t init = InitPlayer();
  if (init == 0 && LoadSong(DataFar(Data().intro.songFile)) == 0) PlaySong(6000);
  if (init != -1) FreePlayer();  // -2 and -3 keep both blocks
  ExpectArenaRestored(m, free_paragraphs);
  return 0;
}

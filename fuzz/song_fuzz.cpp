// The song: any veldrin.s3m is loaded by LoadSong (after InitPlayer with the built note table)
// and, when it loads, played for a few thousand output bytes. No byte outside its buffers is
// read or written, nothing hangs, every instrument record the loader leaves points inside
// SampleMemory, and FreePlayer leaves the arena as it found it. What is said of the song (the
// render tool, the explanations: CheckSong) is what the loader did: refused when it refused,
// cut short when one of its reads came short.
#include "fuzz/fuzz_machine.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "player/player_data.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "player/song_check.h"
#include "startup/data_segment.h"

namespace {

constexpr uint32_t kSampleMemoryBytes = 0x40000;

// Each record's sample starts after the records and ends inside SampleMemory.
bool RecordsInsideSampleMemory() {
  const PlayerData& p = Data().player;
  const uint32_t first = p.SampleMemory.Linear() + 16u * p.instrumentCount;
  const uint32_t end = p.SampleMemory.Linear() + kSampleMemoryBytes;
  for (uint16_t k = 0; k < p.instrumentCount; ++k) {
    const auto record = pc::Ref<InstrumentRecord>(p.SampleMemory + static_cast<uint16_t>(16 * k));
    const uint32_t start = pc::Far{record.startOffset, record.startSegment}.Linear();
    if (start < first || start + record.length > end) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramMachine program;
  pc::Machine& m = program.machine();
  CopyBuiltData(program);
  program.WriteFile("veldrin.s3m", Bytes(data, size));
  ShrinkProgramBlock(program);
  const uint16_t free_paragraphs = m.dos().LargestFreeParagraphs();

  if (InitPlayer() != 0) __builtin_trap();  // the built note table always loads
  const int16_t loaded = LoadSong(DataFar(Data().intro.songFile));
  if (!RecordsInsideSampleMemory()) __builtin_trap();
  const SongCheck judged = CheckSong(std::span(data, size));
  bool came_short = false;
  for (const pc::Observation& o : m.observations().all()) {
    const auto* s = std::get_if<pc::FileShort>(&o);
    came_short = came_short || (s && s->name == Data().intro.songFile);
  }
  if (judged.refusal.has_value() != (loaded != 0)) __builtin_trap();
  if (judged.cut_short.has_value() != came_short) __builtin_trap();
  if (loaded == 0) PlaySong(4000);
  FreePlayer();
  ExpectArenaRestored(m, free_paragraphs);
  return 0;
}

#include "player/player_memory.h"

#include <cstring>

#include "platform/pc.h"
#include "player/player_dos.h"
#include "startup/data_segment.h"

namespace {

constexpr uint16_t kPatternParagraphs = 4096;
constexpr uint16_t kSampleParagraphs = 16384;
constexpr uint16_t kWindowSegments = 0x1000;  // one 64 KiB window of SampleMemory
constexpr uint8_t kSilence = 0x80;

}  // namespace

int16_t InitPlayer() {
  PlayerData& p = Data().player;
  p.orderCount = p.instrumentCount = p.patternCount = 0;
  p.speed = p.tempo = p.channelCount = 0;
  std::memset(p.channelSettings, 0, sizeof p.channelSettings);

  const pc::Far patterns = PlayerAlloc(kPatternParagraphs);
  if (patterns.IsNull()) return -1;
  p.PatternMemory = patterns;
  std::memset(pc::Mem().Span(patterns, 0x10000), 0, 0x10000);

  const pc::Far samples = PlayerAlloc(kSampleParagraphs);
  if (samples.IsNull()) {
    PlayerFree(patterns);
    p.PatternMemory = {};
    return -1;
  }
  p.SampleMemory = samples;
  for (uint16_t window = 0; window < 4; ++window) {
    const pc::Far at{0, static_cast<uint16_t>(samples.segment + window * kWindowSegments)};
    std::memset(pc::Mem().Span(at, 0x10000), kSilence, 0x10000);
  }

  uint16_t handle = 0;
  if (!PlayerOpen(DataFar(p.noteTableName), handle)) return -2;
  uint16_t got = 0;
  // Whatever number of bytes arrives counts as a table; entries not read keep their values.
  if (!PlayerRead(handle, sizeof p.NoteTable, DataFar(p.NoteTable), got)) {
    PlayerClose(handle);
    return -3;
  }
  if (!PlayerClose(handle)) return -3;
  return 0;
}

// The pointers are cleared once their blocks are gone, so that a second call (a failed
// restart followed by the shutdown) cannot free blocks that DOS has since handed out again.
void FreePlayer() {
  PlayerData& p = Data().player;
  if (!p.PatternMemory.IsNull()) PlayerFree(p.PatternMemory);
  if (!p.SampleMemory.IsNull()) PlayerFree(p.SampleMemory);
  p.PatternMemory = {};
  p.SampleMemory = {};
}

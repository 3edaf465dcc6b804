// The sequencer's start state and its row and tick lengths.
#include <algorithm>
#include <cstring>

#include "platform/pc.h"
#include "player/mixer.h"
#include "player/sb_output.h"
#include "player/sequencer.h"
#include "startup/data_segment.h"

namespace {

constexpr uint8_t kStartVolume = 63;

}  // namespace

// 153 x speed x 44,000 / (64 x tempo), in the widths the player computes it: a 16-bit product,
// a 32-bit one, a 16-bit divisor. A speed or tempo of 0 counts as 1 and the result is capped
// at 65,535, so that every row and every tick has a length of at least one step.
uint16_t RowLength() {
  const PlayerData& p = Data().player;
  const auto speed = static_cast<uint16_t>(std::max<uint8_t>(p.speed, 1));
  const auto tempo = static_cast<uint16_t>(std::max<uint8_t>(p.tempo, 1));
  const uint32_t steps = uint32_t{static_cast<uint16_t>(153 * speed)} * kNominalRate /
                         static_cast<uint16_t>(64 * tempo);
  return static_cast<uint16_t>(std::min<uint32_t>(steps, 0xFFFF));
}

void UpdateTickLength() {
  PlayerData& p = Data().player;
  p.samplesPerTick = static_cast<uint16_t>(p.samplesPerRow / std::max<uint8_t>(p.speed, 1));
  p.tickCountdown = p.samplesPerTick;
}

void ResetSequencer() {
  PlayerData& p = Data().player;
  p.row = 63;
  p.currentPattern = 0;
  p.orderIndex = 255;
  for (ChannelSlot& slot : p.channels) {
    slot.position = 0;
    slot.instrument = slot.command = slot.info = slot.output = slot.arpPhase = 0;
    slot.step = 0;
    slot.volume = kStartVolume;
  }
  p.samplesPerRow = RowLength();
  p.rowSampleCount = 0;
}

void ClearPatterns() {
  const pc::Far patterns = Data().player.PatternMemory;
  if (!patterns.IsNull()) std::memset(pc::Mem().Span(patterns, 0x10000), 0, 0x10000);
}

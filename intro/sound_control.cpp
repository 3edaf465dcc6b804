#include "intro/sound_control.h"

#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "player/sb_output.h"
#include "startup/data_segment.h"

namespace {

constexpr uint8_t kLastIrqLine = 7;     // the first interrupt controller's lines are 0-7
constexpr uint8_t kLastDmaChannel = 3;  // the 8-bit DMA controller's channels are 0-3
constexpr uint8_t kNoPlayerMemory = 4;

}  // namespace

bool SoundUsable() {
  const auto& player = Data().player;
  return Data().intro.soundOn == 1 && player.irqLine <= kLastIrqLine &&
         player.dmaChannel <= kLastDmaChannel;
}

uint8_t PreparePlayer() {
  switch (InitPlayer()) {
    case -1:
      return kNoPlayerMemory;
    case -2:
      return 5;
    case -3:
      return 6;
    default:
      break;
  }
  if (LoadSong(DataFar(Data().intro.songFile)) != 0) return 7;
  ResetDsp();
  SpeakerOn();
  return 0;
}

bool StartSound() {
  if (!SoundUsable()) return false;
  const uint8_t failed = PreparePlayer();
  if (failed == 0) {
    StartPlayback();
    return true;
  }
  // Without its memory the player holds nothing; after a later failure it holds its blocks.
  if (failed != kNoPlayerMemory) FreePlayer();
  return false;
}

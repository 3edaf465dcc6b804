// Playback: the output buffer, the card's interrupt and the hand-over of blocks to MixStep.
#include <cstring>

#include "platform/pc.h"
#include "player/mixer.h"
#include "player/player_dos.h"
#include "player/sb_output.h"
#include "startup/data_segment.h"

namespace {

constexpr uint16_t kPicCommand = 0x20, kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint16_t kAcknowledgePort = 0x0E;
constexpr uint8_t kHaltDma = 0xD0;
constexpr uint8_t kLastIrqLine = 7;
constexpr uint8_t kLastDmaChannel = 3;
constexpr uint8_t kFirstIrqVector = 8;

constexpr uint16_t kBufferParagraphs = 4096;
// Room to move the buffer up until no transfer crosses a 64 KiB page (see PlaceBuffer).
constexpr uint16_t kPlacementParagraphs = 128;
constexpr uint16_t kBlock1 = 0x8000;
constexpr uint16_t kBlockBytes = 256;
constexpr uint16_t kFirstTransferBytes = 2048;
constexpr uint8_t kSilence = 0x80;

uint8_t CardVector() {
  return static_cast<uint8_t>(kFirstIrqVector + Data().player.irqLine);
}

// The DMA controller's address counter wraps inside its 64 KiB page, so a transfer must not
// cross one. A buffer starting at linear address a plays block 0 from a and both block 1 and
// the first transfer from a + 8000h.
bool TransfersFitPages(uint32_t a) {
  const auto fits = [](uint32_t start, uint32_t length) {
    return (start & 0xFFFF) + length <= 0x10000;
  };
  return fits(a, kBlockBytes) && fits(a + kBlock1, kFirstTransferBytes);
}

// The first segment from block's on where the transfers fit; at most 127 paragraphs on, as
// the bad starts are the 127 paragraphs below a page's middle and the 15 below its end.
pc::Far PlaceBuffer(pc::Far block) {
  uint16_t segment = block.segment;
  while (!TransfersFitPages(uint32_t{segment} * 16)) ++segment;
  return pc::Far{0, segment};
}

}  // namespace

void HookCardIrq() {
  PlayerData& p = Data().player;
  if (p.cardIrqHooked) return;  // a second hook would save our own handler as the old one
  p.savedCardVector = PlayerGetVector(CardVector());
  PlayerSetVector(CardVector(), pc::RoutineFar(CardIrqHandler));
  p.cardIrqHooked = 1;
  p.cardMaskBit = static_cast<uint8_t>(1 << p.irqLine);
  p.savedPicMask = pc::In8(kPicMask);
  pc::Out8(kPicMask, p.savedPicMask & ~p.cardMaskBit);
}

void UnhookCardIrq() {
  PlayerData& p = Data().player;
  if (!p.cardIrqHooked) return;
  pc::Out8(kPicMask, p.savedPicMask | p.cardMaskBit);
  PlayerSetVector(CardVector(), p.savedCardVector);
  p.cardIrqHooked = 0;
}

uint32_t CardIrqHandler(uint32_t) {
  PlayerData& p = Data().player;
  p.blockReady = 0;
  pc::In8(CardBasePort() + kAcknowledgePort);
  if (p.blockState == 0) {
    p.writeIndex = 0;
    p.blockState = 1;
    ProgramBlock(kNominalRate, kBlockBytes, p.DmaBuffer + kBlock1);
  } else {
    p.writeIndex = kBlock1;
    p.blockState = 0;
    ProgramBlock(kNominalRate, kBlockBytes, p.DmaBuffer);
  }
  p.blockReady = 1;
  pc::Out8(kPicCommand, kEndOfInterrupt);
  return 0;
}

// Does nothing while playback runs already, when the settings name a line or channel that the
// first interrupt controller and the 8-bit DMA controller do not have, without song blocks,
// and when the buffer cannot be had: MixStep then stays idle.
void StartPlayback() {
  PlayerData& p = Data().player;
  if (!p.DmaBuffer.IsNull()) return;
  if (p.irqLine > kLastIrqLine || p.dmaChannel > kLastDmaChannel) return;
  if (p.PatternMemory.IsNull() || p.SampleMemory.IsNull()) return;
  const pc::Far block = PlayerAlloc(kBufferParagraphs + kPlacementParagraphs);
  if (block.IsNull()) return;
  p.dmaBlock = block;
  p.DmaBuffer = PlaceBuffer(block);
  std::memset(pc::Mem().Span(p.DmaBuffer, 0x10000), kSilence, 0x10000);

  p.blockReady = 0;
  ResetSequencer();
  UpdateTickLength();
  HookCardIrq();
  ProgramBlock(kNominalRate, kFirstTransferBytes, p.DmaBuffer + kBlock1);
  p.blockState = 1;
  p.writeIndex = 0;
  p.blockReady = 1;
}

// Only what StartPlayback acquired is given back: called while stopped, it changes nothing
// but blockReady.
void StopPlayback() {
  PlayerData& p = Data().player;
  p.blockReady = 0;
  if (p.DmaBuffer.IsNull()) return;
  UnhookCardIrq();
  DspWrite(kHaltDma);
  PlayerFree(p.dmaBlock);
  p.DmaBuffer = {};
  p.dmaBlock = {};
}

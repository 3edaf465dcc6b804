#include "player/mixer.h"

#include <algorithm>

#include "platform/pc.h"
#include "player/sequencer.h"
#include "startup/data_segment.h"

namespace {

constexpr uint16_t kBlock0Full = 0x100, kBlock1Full = 0x8100;
constexpr uint8_t kTakeDefaultVolume = 0xFF;
constexpr uint8_t kVolumeZero = 0xFF;

enum Command : uint8_t {
  kSetSpeed = 1,       // A
  kPositionJump = 2,   // B
  kPatternBreak = 3,   // C
  kSlideDown = 5,      // E
  kSlideUp = 6,        // F
  kVibrato = 8,        // H
  kArpeggio = 10,      // J
  kSampleOffset = 15,  // O
  kSetTempo = 20,      // T
};

// sum / divisor, rounded toward zero, for |sum| <= 1,024 and divisors 1 to 9: a multiply by
// the rounded-up reciprocal in 16 fraction bits is exact there (its error stays below 1/64).
int MixDivide(int sum, int divisor) {
  static constexpr uint32_t kReciprocal[10] = {0,     65536, 32768, 21846, 16384,
                                               13108, 10923, 9363,  8192,  7282};
  const uint32_t magnitude = static_cast<uint32_t>(sum < 0 ? -sum : sum);
  const int quotient = static_cast<int>(magnitude * kReciprocal[divisor] >> 16);
  return sum < 0 ? -quotient : quotient;
}

// Notes index NoteTable; an index past it (a note cut, a bad note byte, an arpeggio sum that
// runs over) changes no step.
void SetStep(const PlayerData& p, ChannelSlot& slot, uint8_t note) {
  if (note < kNoteCount) slot.step = p.NoteTable[note];
}

void Arpeggio(const PlayerData& p, ChannelSlot& slot) {
  switch (++slot.arpPhase) {
    case 1:
      SetStep(p, slot, static_cast<uint8_t>(slot.baseNote + (slot.info >> 4)));
      break;
    case 2:
      SetStep(p, slot, static_cast<uint8_t>(slot.baseNote + (slot.info & 0x0F)));
      break;
    case 3:
      SetStep(p, slot, slot.baseNote);
      slot.arpPhase = 0;
      break;
  }
}

// The commands that act on the song; reached by silent channels too.
void SongCommand(PlayerData& p, ChannelSlot& slot) {
  switch (slot.command) {
    case kPatternBreak:
      --slot.info;  // the loader stored info + 1
      slot.command = 0;
      p.row = slot.info == 0 ? 63 : static_cast<uint8_t>(slot.info - 1);
      break;
    case kPositionJump:
      p.orderIndex = static_cast<uint8_t>(slot.info - 1);
      p.row = 64;
      break;
    case kSetSpeed:
      p.speed = slot.info;
      p.samplesPerRow = RowLength();
      slot.command = 0;
      UpdateTickLength();
      break;
    case kSetTempo:
      p.tempo = slot.info;
      p.samplesPerRow = RowLength();
      slot.command = 0;
      UpdateTickLength();
      break;
    default:
      break;
  }
}

// Reads the next row's cells into the slots. An order entry that names no loaded pattern
// plays as a pattern without events. Instruments past instrumentCount and notes past
// NoteTable silence their channel; volumes above 64 play as 64.
void NewRow(PlayerData& p, int channels) {
  p.rowSampleCount = 0;
  ++p.row;
  if (p.row >= kRows) {
    p.row = 0;
    ++p.orderIndex;
    // orderList has 128 entries, whatever orderCount says (0 makes the wrap test 255).
    if (p.orderIndex >= static_cast<uint8_t>(p.orderCount - 1) || p.orderIndex >= kOrderListBytes)
      p.orderIndex = 0;
    p.currentPattern = p.orderList[p.orderIndex];
  }
  if (p.currentPattern >= p.patternCount) {
    for (int c = 0; c < channels; ++c) p.channels[c].command = 0;
    return;
  }
  const uint8_t* patterns = pc::Mem().Span(p.PatternMemory, 0x10000);
  uint16_t at =
      static_cast<uint16_t>((kRows * p.currentPattern + p.row) * p.channelCount * kCellBytes);
  for (int c = 0; c < channels; ++c) {
    ChannelSlot& slot = p.channels[c];
    uint8_t cell[kCellBytes];
    for (uint8_t& byte : cell) byte = patterns[at++];  // 16-bit offsets wrap inside the block
    const uint8_t note = cell[0], instrument = cell[1], volume = cell[2];
    if (note != 0) {
      slot.volume = kTakeDefaultVolume;
      slot.baseNote = note;
      slot.position = 0;
      const bool playable = note < kNoteCount && instrument <= p.instrumentCount;
      SetStep(p, slot, note);
      slot.instrument = playable ? instrument : 0;
    }
    if (volume != 0)
      slot.volume = volume == kVolumeZero ? 0 : std::min<uint8_t>(volume, kMaxVolume);
    slot.command = cell[3];
    if (cell[4] != 0) slot.info = cell[4];
  }
}

}  // namespace

void MixStep() {
  PlayerData& p = Data().player;
  if (p.writeIndex == kBlock0Full || p.writeIndex == kBlock1Full) {
    p.blockReady = 0;
    return;
  }
  if (p.blockReady != 1) return;
  p.blockReady = 0;

  uint8_t* memory = pc::Mem().Data();
  const auto* records = reinterpret_cast<const InstrumentRecord*>(memory + p.SampleMemory.Linear());
  const int channels = std::min<int>(p.channelCount, kChannelSlots);
  // Only an A or T command changes the tick clock during the pass; the flags follow it.
  bool tickStart = p.tickCountdown == 0;
  bool slideTick = tickStart && p.rowSampleCount >= p.samplesPerTick;
  int sum = 0;
  for (int c = 0; c < channels; ++c) {
    // Worked on in a local copy: stores into machine memory could alias every field.
    ChannelSlot slot = p.channels[c];
    int sample = 0x80;
    bool songCommand = true;
    if (slot.instrument != 0) {
      const InstrumentRecord& record = records[slot.instrument - 1];
      const uint16_t loopEnd = record.loopEnd;
      // A loop of length 0 would never advance: such a sample plays on to its end.
      if (loopEnd != 0 && slot.position >= loopEnd && loopEnd != record.loopBegin) {
        const auto length = static_cast<uint16_t>(loopEnd - record.loopBegin);
        slot.position = static_cast<uint16_t>(
            record.loopBegin + static_cast<uint16_t>(slot.position - loopEnd) % length);
      }
      if (slot.position >= record.length) {
        slot.instrument = 0;
      } else {
        if (slot.volume == kTakeDefaultVolume)
          slot.volume = std::min<uint8_t>(record.defaultVolume, kMaxVolume);
        // The sample bytes lie linearly: the segment's 1000h steps are 64 KiB steps.
        const uint32_t start = uint32_t{record.startSegment} * 16 + record.startOffset;
        const uint8_t s = memory[start + slot.position];
        sample = (static_cast<int8_t>(s - 128) * static_cast<int8_t>(slot.volume)) / 64 + 128;
        songCommand = false;
        switch (slot.command) {
          case kArpeggio:
            if (tickStart) Arpeggio(p, slot);
            break;
          case kSlideUp:
            if (slideTick) slot.step = static_cast<uint16_t>(slot.step + slot.info * 32);
            break;
          case kSlideDown:
            if (slideTick) slot.step = static_cast<uint16_t>(slot.step - slot.info * 32);
            break;
          case kVibrato:
            break;
          case kSampleOffset:
            slot.position = static_cast<uint16_t>(((slot.position >> 8) + slot.info) * 256);
            slot.command = 0;
            break;
          default:
            songCommand = true;
            break;
        }
      }
    }
    if (songCommand && slot.command != 0) {
      SongCommand(p, slot);
      tickStart = p.tickCountdown == 0;
      slideTick = tickStart && p.rowSampleCount >= p.samplesPerTick;
    }
    slot.output = static_cast<uint8_t>(sample);
    const unsigned fraction = unsigned{slot.fraction} + (slot.step >> 8);
    slot.fraction = static_cast<uint8_t>(fraction);
    slot.position = static_cast<uint16_t>(slot.position + (slot.step & 0xFF) + (fraction >> 8));
    sum += sample - 128;
    p.channels[c] = slot;
  }
  memory[p.DmaBuffer.Linear() + p.writeIndex] =
      static_cast<uint8_t>(MixDivide(sum, channels + 1) + 128);
  ++p.writeIndex;

  if (p.tickCountdown == 0) p.tickCountdown = p.samplesPerTick;
  --p.tickCountdown;
  if (++p.rowSampleCount >= p.samplesPerRow) NewRow(p, channels);
  p.blockReady = 1;
}

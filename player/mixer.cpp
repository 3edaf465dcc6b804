#include "player/mixer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "platform/pc.h"
#include "player/sequencer.h"
#include "startup/data_segment.h"

namespace {

constexpr uint16_t kBlock0Full = 0x100, kBlock1Full = 0x8100;
constexpr uint8_t kTakeDefaultVolume = 0xFF;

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

// sum / divisor, rounded toward zero, for |sum| <= 2,048 and divisors 1 to 9: a multiply by
// the rounded-up reciprocal in 16 fraction bits is exact there (its error stays below 1/32).
// The shift rounds down; adding 65,535 first makes it round a negative product up instead.
int MixDivide(int sum, int divisor) {
  static constexpr int kReciprocal[10] = {0,     65536, 32768, 21846, 16384,
                                          13108, 10923, 9363,  8192,  7282};
  const int product = sum * kReciprocal[divisor];
  return (product + (product < 0 ? 0xFFFF : 0)) >> 16;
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
    case kSetTempo:
      // Either one changes the row length, and with it the tick length.
      (slot.command == kSetSpeed ? p.speed : p.tempo) = slot.info;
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
      slot.position = 0;
      StartNote(p, slot, instrument, note);
    }
    if (volume != 0)
      slot.volume = volume == kVolumeZero ? 0 : std::min<uint8_t>(volume, kMaxVolume);
    slot.command = cell[3];
    if (cell[4] != 0) slot.info = cell[4];
  }
}

// A sample byte scaled by a volume: signed 8-bit operands, a 16-bit product, a signed
// division that rounds toward zero. Volumes above 64 keep what the 8-bit arithmetic makes.
constexpr int Scaled(uint8_t s, uint8_t volume) {
  return (static_cast<int8_t>(s - 128) * static_cast<int8_t>(volume)) / 64;
}

// Scaled for the volumes a song gives, 0 to 64: one load in place of the product and division.
constexpr auto kScaled = [] {
  std::array<std::array<int8_t, 256>, kMaxVolume + 1> table{};
  for (int v = 0; v <= kMaxVolume; ++v) {
    for (int s = 0; s < 256; ++s) table[v][s] = static_cast<int8_t>(Scaled(s, v));
  }
  return table;
}();

// The position a loop brings an overshoot back to. A loop of length 0 would never advance:
// such a sample plays on to its end.
[[gnu::noinline]] uint16_t Looped(const InstrumentRecord& record, uint16_t position) {
  const uint16_t loopEnd = record.loopEnd, loopBegin = record.loopBegin;
  if (loopEnd == loopBegin) return position;
  const auto length = static_cast<uint16_t>(loopEnd - loopBegin);
  return static_cast<uint16_t>(loopBegin + static_cast<uint16_t>(position - loopEnd) % length);
}

// The scaled sample for a volume above 64: FFh takes the instrument's default (and keeps it),
// the others keep what the 8-bit arithmetic makes.
[[gnu::noinline]] int ScaledAbove64(const InstrumentRecord& record, ChannelSlot& slot, uint8_t s) {
  if (slot.volume != kTakeDefaultVolume) return Scaled(s, slot.volume);
  slot.volume = std::min<uint8_t>(record.defaultVolume, kMaxVolume);
  return kScaled[slot.volume][s];
}

// The channel's scaled sample for this step, signed (0 when its sample has just ended), after
// the loop and end tests; position is the channel's, updated by the loop.
[[gnu::always_inline]] inline int PlayedSample(const uint8_t* memory,
                                               const InstrumentRecord& record, ChannelSlot& slot,
                                               unsigned& position) {
  // One comparison for "loop end != 0 and position >= loop end": loop end 0 becomes FFFFh.
  if (static_cast<uint16_t>(position) > static_cast<uint16_t>(record.loopEnd - 1)) [[unlikely]]
    position = Looped(record, position);
  if (position >= record.length) [[unlikely]] {
    slot.instrument = 0;
    return 0;
  }
  // The sample bytes lie linearly: the segment's 1000h steps are 64 KiB steps.
  const uint8_t s = memory[uint32_t{record.startSegment} * 16 + record.startOffset + position];
  const uint8_t volume = slot.volume;
  if (volume > kMaxVolume) [[unlikely]]
    return ScaledAbove64(record, slot, s);
  return kScaled[volume][s];
}

// The commands that act on a playing channel's pitch and position; false for the others.
bool ToneCommand(const PlayerData& p, ChannelSlot& slot, uint16_t& position, bool tickStart,
                 bool slideTick) {
  switch (slot.command) {
    case kArpeggio:
      if (tickStart) Arpeggio(p, slot);
      return true;
    case kSlideUp:
      if (slideTick) slot.step = static_cast<uint16_t>(slot.step + slot.info * 32);
      return true;
    case kSlideDown:
      if (slideTick) slot.step = static_cast<uint16_t>(slot.step - slot.info * 32);
      return true;
    case kVibrato:
      return true;
    case kSampleOffset:
      position = static_cast<uint16_t>(((position >> 8) + slot.info) * 256);
      slot.command = 0;
      return true;
    default:
      return false;
  }
}

// The channel's scaled sample for this step, signed: 0 is the silent 80h.
[[gnu::always_inline]] inline int ChannelSample(const uint8_t* memory,
                                                const InstrumentRecord* records, ChannelSlot& slot,
                                                unsigned& position) {
  const uint8_t instrument = slot.instrument;
  if (instrument == 0) [[unlikely]]
    return 0;
  return PlayedSample(memory, records[instrument - 1], slot, position);
}

// The end of a channel's step: its output byte, and its position and fraction as one 16.8
// number, the step's high byte added to the fraction, its low byte and the carry to the
// position.
[[gnu::always_inline]] inline int Advance(ChannelSlot& slot, unsigned position, int sample) {
  slot.output = static_cast<uint8_t>(sample + 128);
  // The step's two bytes read as bytes: two loads in place of a load and its shifts.
  static_assert(std::endian::native == std::endian::little);
  const auto* step = reinterpret_cast<const uint8_t*>(&slot.step);
  const unsigned fraction = slot.fraction + step[1];
  slot.fraction = static_cast<uint8_t>(fraction);
  slot.position = static_cast<uint16_t>(position + step[0] + (fraction >> 8));
  return sample;
}

// A channel's step while it has a command. Out of line: most steps have no command on any
// channel, and their pass keeps its registers.
[[gnu::noinline]] int CommandChannel(uint8_t* memory, const InstrumentRecord* records,
                                     PlayerData& p, int channel) {
  ChannelSlot& slot = p.channels[channel];
  unsigned position = slot.position;
  const int sample = ChannelSample(memory, records, slot, position);
  // Only an A or T command changes the tick clock during the pass, and the flags read it here,
  // after the channels before this one.
  const bool tickStart = p.tickCountdown == 0;
  const bool slideTick = tickStart && p.rowSampleCount >= p.samplesPerTick;
  // A sample that ends at this step has cleared the instrument: it takes song commands only.
  const bool playing = slot.instrument != 0;
  auto toned = static_cast<uint16_t>(position);
  if (!(playing && ToneCommand(p, slot, toned, tickStart, slideTick))) SongCommand(p, slot);
  return Advance(slot, toned, sample);
}

// One channel's part of a step; returns its sample.
[[gnu::always_inline]] inline int MixChannel(uint8_t* memory, const InstrumentRecord* records,
                                             PlayerData& p, int channel) {
  ChannelSlot& slot = p.channels[channel];
  if (slot.command != 0) [[unlikely]]
    return CommandChannel(memory, records, p, channel);
  unsigned position = slot.position;  // 0 to FFFFh
  const int sample = ChannelSample(memory, records, slot, position);
  return Advance(slot, position, sample);
}

// One producing step for a song of `kChannels` mixed channels: the channel pass, the mix, the
// tick and row clocks. Kept out of line so that the calls which find nothing to do pay for no
// register saves; a constant channel count unrolls the pass.
template <int kChannels>
[[gnu::noinline]] void MixByte(uint8_t* memory, PlayerData& p, const InstrumentRecord* records) {
  int sum = 0;
#pragma GCC unroll 8
  for (int c = 0; c < kChannels; ++c) sum += MixChannel(memory, records, p, c);
  memory[p.DmaBuffer.Linear() + p.writeIndex] =
      static_cast<uint8_t>(MixDivide(sum, kChannels + 1) + 128);
  ++p.writeIndex;

  if (p.tickCountdown == 0) p.tickCountdown = p.samplesPerTick;
  --p.tickCountdown;
  if (++p.rowSampleCount >= p.samplesPerRow) NewRow(p, kChannels);
}

template <int... kCounts>
constexpr auto MakeMixBytes(std::integer_sequence<int, kCounts...>) {
  return std::array{&MixByte<kCounts>...};
}
// MixByte for each channel count, 0 to kChannelSlots.
constexpr auto kMixByte = MakeMixBytes(std::make_integer_sequence<int, kChannelSlots + 1>{});

}  // namespace

void MixStep() {
  // The data segment straight from the machine's memory: it always lies inside the address
  // space, so the checked lookup would only slow down the calls that find nothing to do.
  pc::Cpu& cpu = pc::Cpu::Current();
  uint8_t* const memory = cpu.memory().Data();
  PlayerData& p =
      reinterpret_cast<DataSegment*>(memory + uint32_t{cpu.program().data} * 16)->player;
  if (p.writeIndex == kBlock0Full || p.writeIndex == kBlock1Full) {
    p.blockReady = 0;
    return;
  }
  if (p.blockReady != 1) return;
  p.blockReady = 0;
  // The instrument table's address computed here, outside the pass, so that the pass indexes
  // one pointer with each instrument number.
  kMixByte[std::min<int>(p.channelCount, kChannelSlots)](
      memory, p, reinterpret_cast<const InstrumentRecord*>(memory + p.SampleMemory.Linear()));
  p.blockReady = 1;
}

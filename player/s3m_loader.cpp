#include "player/s3m_loader.h"

#include <algorithm>

#include "platform/pc.h"
#include "player/load_reader.h"
#include "player/mixer.h"
#include "player/module_layout.h"
#include "player/player_dos.h"
#include "startup/data_segment.h"

namespace {

using namespace module_layout;

constexpr uint32_t kPatternMemoryBytes = 0x10000;
constexpr uint16_t kWindowSegments = 0x1000;
constexpr uint8_t kEmptyVolume = 64;
constexpr uint8_t kCommandBreak = 3;
constexpr uint8_t kHasNote = 0x20, kHasVolume = 0x40, kHasCommand = 0x80;
constexpr uint8_t kChannelBits = 0x1F;

// What LoadSong's steps share: the open file, and the file's own order and instrument counts,
// which place the parapointers even when fewer orders or instruments are kept.
struct Song {
  uint16_t handle;
  uint8_t fileOrderCount;
  uint8_t fileInstrumentCount;
};

// Reads count bytes at position into the loader's buffer.
LoadReader ReadAt(const Song& song, uint32_t position, uint16_t count) {
  PlayerData& p = Data().player;
  PlayerSeek(song.handle, position);
  uint16_t got = 0;
  PlayerRead(song.handle, count, DataFar(p.loadBuffer), got);
  return LoadReader(DataFar(p.loadBuffer), got);
}

bool ReadHeader(Song& song) {
  PlayerData& p = Data().player;
  const LoadReader header = ReadAt(song, 0, kHeaderBytes);
  song.fileOrderCount = header.U8(kOrderCountAt);
  song.fileInstrumentCount = header.U8(kInstrumentCountAt);
  p.instrumentCount = 0;  // counts the records written, see ReadInstruments
  p.patternCount = header.U8(kPatternCountAt);
  p.speed = header.U8(0x31);
  p.tempo = header.U8(0x32);
  uint8_t enabled = 0;
  for (int c = 0; c < kChannelSettings; ++c) {
    p.channelSettings[c] = header.U8(kChannelSettingsAt + c);
    if (p.channelSettings[c] < kFirstDisabledSetting) ++enabled;
  }
  // The mixer has eight slots: a ninth channel's events are dropped at unpacking.
  p.channelCount = PlayedChannels(enabled);
  if (p.channelCount == 0) return false;
  if (!PatternsFit(p.channelCount, p.patternCount)) return false;
  // orderList holds 128 entries; further orders are not kept (playback never reaches them).
  p.orderCount = std::min<uint8_t>(song.fileOrderCount, kOrderListBytes);
  PlayerSeek(song.handle, kHeaderBytes);
  uint16_t got = 0;
  PlayerRead(song.handle, p.orderCount, DataFar(p.orderList), got);
  return true;
}

// Unpacks one pattern from the bytes its read delivered. Events for channels past
// channelCount are read and dropped; a pattern that ends early leaves its last rows empty.
void UnpackPattern(const LoadReader& packed, uint8_t pattern) {
  const PlayerData& p = Data().player;
  uint8_t* cells = pc::Mem().Span(p.PatternMemory, kPatternMemoryBytes);
  const uint32_t rowBytes = uint32_t{p.channelCount} * kCellBytes;
  uint32_t at = 0;
  for (uint32_t row = 0; row < kRows && at < packed.size();) {
    const uint8_t what = packed.U8(at++);
    if (what == 0) {
      ++row;
      continue;
    }
    const uint8_t channel = what & kChannelBits;
    uint8_t* cell = nullptr;
    if (channel < p.channelCount)
      cell = cells + (kRows * pattern + row) * rowBytes + channel * kCellBytes;
    if (what & kHasNote) {
      const uint8_t note = packed.U8(at), instrument = packed.U8(at + 1);
      at += 2;
      if (cell) {
        cell[0] = static_cast<uint8_t>(12 * ((note >> 4) - 1) + ((note & 0x0F) - 1));
        cell[1] = instrument;
      }
    }
    if (what & kHasVolume) {
      const uint8_t volume = packed.U8(at++);
      if (cell) cell[2] = volume == 0 ? kVolumeZero : volume;
    }
    if (what & kHasCommand) {
      const uint8_t command = packed.U8(at), info = packed.U8(at + 1);
      at += 2;
      if (cell) {
        cell[3] = command;
        cell[4] = command == kCommandBreak ? static_cast<uint8_t>(info + 1) : info;
      }
    }
  }
}

bool ReadPatterns(const Song& song) {
  PlayerData& p = Data().player;
  for (uint8_t pattern = 0; pattern < p.patternCount; ++pattern) {
    const uint16_t pointerAt =
        PatternPointerAt(song.fileOrderCount, song.fileInstrumentCount, pattern);
    const uint32_t paragraph = ReadAt(song, pointerAt, 2).U16(0);
    const uint16_t length = ReadAt(song, paragraph * 16, 2).U16(0);
    const pc::Far block = PlayerAlloc(static_cast<uint16_t>((length >> 4) + 1));
    if (block.IsNull()) return false;
    uint16_t got = 0;
    PlayerRead(song.handle, length, block, got);
    UnpackPattern(LoadReader(block, got), pattern);
    PlayerFree(block);
  }
  return true;
}

// The sample pointer moved on by length, a 64 KiB window further when the offset carries.
pc::Far Advance(pc::Far at, uint16_t length) {
  const uint32_t offset = uint32_t{at.offset} + length;
  const auto segment = static_cast<uint16_t>(at.segment + (offset > 0xFFFF ? kWindowSegments : 0));
  return pc::Far{static_cast<uint16_t>(offset), segment};
}

// instrumentCount ends as the number of records written and filled with their samples, so a
// failed load leaves no record that points outside SampleMemory.
bool ReadInstruments(const Song& song) {
  PlayerData& p = Data().player;
  const uint16_t pointerAt = InstrumentPointerAt(song.fileOrderCount);
  const uint32_t first = ReadAt(song, pointerAt, 2).U16(0) * uint32_t{16};
  pc::Far sample =
      p.SampleMemory + static_cast<uint16_t>(kInstrumentRecordBytes * song.fileInstrumentCount);
  for (uint16_t k = 0; k < song.fileInstrumentCount; ++k) {
    InstrumentRecord& record =
        pc::Ref<InstrumentRecord>(p.SampleMemory + static_cast<uint16_t>(16 * k));
    const LoadReader header = ReadAt(song, InstrumentHeaderAt(first, k), kInstrumentFieldBytes);
    record.startSegment = sample.segment;
    record.startOffset = sample.offset;
    if (header.U8(0x00) == 0) {
      record.length = record.loopBegin = record.loopEnd = 0;
      record.defaultVolume = kEmptyVolume;
      record.loopFlag = 0;
      record.tuning = kStandardC2spd;
      p.instrumentCount = static_cast<uint8_t>(k + 1);
      continue;
    }
    const uint32_t memSeg =
        uint32_t{header.U8(kSampleSegmentAt)} << 16 | header.U16(kSampleSegmentAt + 1);
    record.length = header.U16(kSampleLengthAt);
    record.loopBegin = header.U16(0x14);
    record.loopEnd = header.U16(0x18);
    record.defaultVolume = header.U8(0x1C);
    record.loopFlag = header.U8(0x1F) & 1;
    // Playback never reads the tuning; a quotient past 16 bits keeps its low word.
    const auto tuning = static_cast<uint16_t>(header.U32(0x20) / kStandardC2spd);
    record.tuning = static_cast<uint16_t>(tuning << 8 | tuning >> 8);
    if (!SampleFits(sample.Linear() - p.SampleMemory.Linear(), record.length)) return false;
    PlayerSeek(song.handle, memSeg * 16);
    uint16_t got = 0;
    PlayerRead(song.handle, record.length, sample, got);
    sample = Advance(sample, record.length);
    p.instrumentCount = static_cast<uint8_t>(k + 1);
  }
  return true;
}

}  // namespace

int16_t LoadSong(pc::Far name) {
  const PlayerData& p = Data().player;
  // Without InitPlayer's blocks there is nowhere to load to.
  if (p.PatternMemory.IsNull() || p.SampleMemory.IsNull()) return -1;
  Song song{};
  if (!PlayerOpen(name, song.handle)) return -1;
  const bool loaded = ReadHeader(song) && ReadPatterns(song) && ReadInstruments(song);
  PlayerClose(song.handle);
  return loaded ? 0 : -1;
}

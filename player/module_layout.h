// Where a module file's parts lie and what of them the player's memory holds: the account of
// the layout that LoadSong reads a file by and that CheckSong (song_check.h) judges one by, so
// that what the loader does and what is said of a file cannot part.
#pragma once

#include <algorithm>
#include <cstdint>

#include "player/player_data.h"

namespace module_layout {

inline constexpr uint16_t kHeaderBytes = 0x60;
inline constexpr uint16_t kOrderCountAt = 0x20, kInstrumentCountAt = 0x22, kPatternCountAt = 0x24;
inline constexpr uint16_t kChannelSettingsAt = 0x40;
inline constexpr int kChannelSettings = 32;
inline constexpr uint8_t kFirstDisabledSetting = 0x20;
inline constexpr uint16_t kInstrumentHeaderStride = 80;
inline constexpr uint16_t kInstrumentFieldBytes = 0x24;  // type up to and including C2SPD
inline constexpr uint16_t kSampleSegmentAt = 0x0D, kSampleLengthAt = 0x10;
// The C2SPD of a sample at the standard pitch, which the note table is made for.
inline constexpr uint32_t kStandardC2spd = 8363;
// The unpacked cells of a pattern, per channel, and what PatternMemory may take of them.
inline constexpr uint32_t kPatternBytesPerChannel = 320;
inline constexpr uint32_t kPatternMemoryLimit = 0xFFFF;
inline constexpr uint32_t kSampleMemoryBytes = 0x40000;
inline constexpr uint16_t kInstrumentRecordBytes = 16;

// The channels the player mixes of those the header enables: at most its eight slots.
inline uint8_t PlayedChannels(int enabled) {
  return static_cast<uint8_t>(std::min(enabled, kChannelSlots));
}
inline uint32_t PatternBytes(uint8_t channels, uint8_t patterns) {
  return kPatternBytesPerChannel * channels * patterns;
}
inline bool PatternsFit(uint8_t channels, uint8_t patterns) {
  return PatternBytes(channels, patterns) <= kPatternMemoryLimit;
}
// The parapointers follow the order list, in the file's own counts, at 16-bit offsets.
inline uint16_t InstrumentPointerAt(uint8_t file_orders) {
  return static_cast<uint16_t>(kHeaderBytes + file_orders);
}
inline uint16_t PatternPointerAt(uint8_t file_orders, uint8_t file_instruments, uint8_t pattern) {
  return static_cast<uint16_t>(kHeaderBytes + file_orders + 2 * file_instruments + 2 * pattern);
}
// Every instrument header lies 80 bytes after the one before, from the first's parapointer.
inline uint32_t InstrumentHeaderAt(uint32_t first, uint16_t instrument) {
  return first + uint32_t{kInstrumentHeaderStride} * instrument;
}
// Whether a sample of length fits SampleMemory after the used bytes (the records included).
inline bool SampleFits(uint32_t used, uint16_t length) {
  return used + length <= kSampleMemoryBytes;
}

}  // namespace module_layout

// Writes Scream Tracker 3 modules (.s3m): header with signatures and parapointers, packed
// patterns, instrument headers at consecutive paragraphs, unsigned 8-bit samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace s3m {

inline constexpr uint8_t kNoNote = 0xFF;
inline constexpr uint8_t kNoteOff = 0xFE;
inline constexpr uint8_t kNoVolume = 0xFF;

// Note byte as the format stores it: octave in the high nibble, semitone (0 = C) in the low.
constexpr uint8_t Note(int octave, int semitone) {
  return static_cast<uint8_t>(octave << 4 | semitone);
}
// Command letter to the format's command byte: 'A' = 1 ... 'Z' = 26.
constexpr uint8_t Command(char letter) {
  return static_cast<uint8_t>(letter - 'A' + 1);
}

struct Cell {
  uint8_t note = kNoNote;
  uint8_t instrument = 0;      // 0 = none
  uint8_t volume = kNoVolume;  // 0-64, or kNoVolume
  uint8_t command = 0;         // 0 = none
  uint8_t info = 0;
};

struct Pattern {
  static constexpr int kRows = 64;
  static constexpr int kMaxChannels = 32;
  std::array<std::array<Cell, kMaxChannels>, kRows> rows{};
};

struct Instrument {
  uint8_t type = 1;           // 0 = empty slot (no sample data written), 1 = sampled
  std::string name;           // up to 27 characters
  std::string filename;       // up to 12 characters
  std::vector<uint8_t> data;  // unsigned 8-bit, 80h = silence
  uint32_t loop_begin = 0, loop_end = 0;
  bool loop = false;
  uint8_t volume = 64;
  uint32_t c2spd = 8363;
};

struct Module {
  std::string title;  // up to 27 characters
  int channels = 8;   // channels 0 to channels - 1 are enabled
  uint8_t initial_speed = 6, initial_tempo = 125;
  uint8_t global_volume = 64, master_volume = 0x30;
  std::vector<uint8_t> orders;  // pattern numbers (255 = end, 254 = marker, as the format has)
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// Lays the file out as: header, order list, instrument and pattern parapointers; the
// instrument headers at consecutive paragraphs, 80 bytes apart; the packed patterns; the
// sample data, each at a paragraph boundary. Orders are written as given (the format wants an
// even count ending in 255; callers that need a tracker-clean file give one).
std::vector<uint8_t> Write(const Module& module);

}  // namespace s3m

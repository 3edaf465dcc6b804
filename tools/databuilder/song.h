// veldrin.s3m from assets/music: the song header and order list (song.txt), the instruments
// (instruments.txt), shared phrases (phrases.txt) and one file per pattern (patterns/NN-*.txt).
#pragma once

#include <filesystem>

#include "tools/s3m/s3m_writer.h"

namespace databuilder {

// What the intro's player holds: 64 KiB of unpacked patterns at 320 bytes per channel, and
// 256 KiB for the 16-byte instrument records and all sample bytes.
inline constexpr int kPatternMemoryBytes = 65536;
inline constexpr int kSampleMemoryBytes = 262144;

struct SongTiming {
  double seconds_to_loop = 0;  // from the first row until the song jumps back
  int rows_to_loop = 0;
  int loop_order = 0;  // the order the jump goes to
};

// Rows last floor(6,732,000 x speed / (64 x tempo)) output bytes at the card's real rate.
double PlayerRowSeconds(int speed, int tempo);

struct Song {
  s3m::Module module;
  SongTiming timing;
};

Song BuildSong(const std::filesystem::path& music_dir);

}  // namespace databuilder

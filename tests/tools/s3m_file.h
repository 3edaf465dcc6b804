// A reading of a built S3M file that is independent of the writer: header counts, channel
// settings, orders, instruments and every pattern unpacked to its cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct S3mCell {
  uint8_t note = 0xFF, instrument = 0, volume = 0xFF, command = 0, info = 0;
  bool present = false;
};

struct S3mSample {
  uint8_t type = 0;
  uint32_t length = 0, loop_begin = 0, loop_end = 0;
  uint8_t volume = 0, flags = 0;
  uint32_t c2spd = 0;
  std::vector<uint8_t> data;
};

struct S3mFile {
  int order_count = 0, instrument_count = 0, pattern_count = 0;
  int speed = 0, tempo = 0;
  std::array<uint8_t, 32> channel_settings{};
  std::vector<uint8_t> orders;
  std::vector<S3mSample> samples;
  std::vector<std::array<std::array<S3mCell, 32>, 64>> patterns;  // [pattern][row][channel]
  std::string error;  // set when the file could not be read
};

S3mFile ReadS3m(const std::vector<uint8_t>& bytes);

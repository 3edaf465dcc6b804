/*
 * Computes each note's step from equal-tempered semitones around C-4 and stores the steps high
 * byte first.
 */
#include "tools/databuilder/note_table.h"

#include <cmath>

namespace databuilder {

std::array<uint16_t, kNoteCount> NoteSteps() {
  std::array<uint16_t, kNoteCount> steps{};
  for (int i = 0; i < kNoteCount; ++i) {
    // For C-4 this is 8363 / 45454.5 * 256 = 47.1, stored as 47; twelve indices higher the rate
    // doubles.
    const double rate = kSampleRateHz * std::exp2((i - kMiddleCIndex) / 12.0);
    steps[i] = static_cast<uint16_t>(std::lround(rate / kCardRateHz * 256.0));
  }
  return steps;
}

std::array<uint8_t, 2 * kNoteCount> NoteTableFile() {
  std::array<uint8_t, 2 * kNoteCount> bytes{};
  const auto steps = NoteSteps();
  for (int i = 0; i < kNoteCount; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(steps[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(steps[i] & 0xFF);
  }
  return bytes;
}

}  // namespace databuilder

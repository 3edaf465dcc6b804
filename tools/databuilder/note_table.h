// NOTTABLE.SB: the mixer's step for each of the 108 note indices.
#pragma once

#include <array>
#include <cstdint>

namespace databuilder {

inline constexpr int kNoteCount = 108;
// The player's index of C-4, 12 x (octave - 1) + (semitone - 1) with C as semitone 0.
inline constexpr int kMiddleCIndex = 35;
// Samples are made at this rate; at C-4 they play at their own pitch.
inline constexpr double kSampleRateHz = 8363.0;
// The card runs at 1,000,000 / (256 - 234) samples per second.
inline constexpr double kCardRateHz = 1'000'000.0 / 22.0;

// Steps in 1/256 sample byte per output byte, rounded to the nearest.
std::array<uint16_t, kNoteCount> NoteSteps();
// The file: per entry the whole part, then the fraction.
std::array<uint8_t, 2 * kNoteCount> NoteTableFile();

}  // namespace databuilder

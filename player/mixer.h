// The sequencer and mixer: one output byte per MixStep call, into the block the card is not
// playing.
#pragma once

#include <cstdint>

inline constexpr int kRows = 64;
inline constexpr int kCellBytes = 5;
// A cell's volume byte for volume 0: the byte 0 means the cell sets no volume.
inline constexpr uint8_t kVolumeZero = 0xFF;
inline constexpr int kMaxVolume = 64;

// Produces at most one output byte; returns at once while idle or while the block is full.
void MixStep();
// The start state: one row of silence before row 0 of order 0.
void ResetSequencer();
// samplesPerTick from samplesPerRow and speed; restarts the tick clock.
void UpdateTickLength();
void ClearPatterns();

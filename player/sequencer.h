// Helpers the mixer, the sequencer and the sound effects share.
#pragma once

#include <cstdint>

#include "player/player_data.h"

// The row length in output steps for the current speed and tempo.
uint16_t RowLength();

// Notes index NoteTable; an index past it (a note cut, a bad note byte, an arpeggio sum that
// runs over) changes no step.
inline void SetStep(const PlayerData& p, ChannelSlot& slot, uint16_t note) {
  if (note < kNoteCount) slot.step = p.NoteTable[note];
}

// A note start's instrument, base note and step. An instrument the song does not have (its low
// byte past instrumentCount) or a note past NoteTable leaves the slot silent.
inline void StartNote(const PlayerData& p, ChannelSlot& slot, uint16_t instrument, uint16_t note) {
  const bool playable = note < kNoteCount && (instrument & 0xFF) <= p.instrumentCount;
  slot.instrument = playable ? static_cast<uint8_t>(instrument) : 0;
  slot.baseNote = static_cast<uint8_t>(note);
  SetStep(p, slot, note);
}

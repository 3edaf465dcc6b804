// Sound effects: single notes of the song's instruments started on a mixer slot.
#pragma once

#include <cstdint>

inline constexpr uint8_t kEffectSlot = 6;

// channel 1-8 selects slot channel - 1; note indexes NoteTable.
void PlayNote(uint16_t channel, uint16_t instrument, uint16_t note);
// instrument on the effect slot at the pitch of note 42.
void PlaySound(uint16_t instrument);

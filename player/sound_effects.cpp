#include "player/sound_effects.h"

#include "player/sequencer.h"
#include "startup/data_segment.h"

namespace {

constexpr uint8_t kEffectVolume = 63;
constexpr uint8_t kEffectNote = 42;

// Starts instrument at note on slot. The sample starts at its second byte. An instrument the
// song does not have, or a note past NoteTable, leaves the slot silent.
void Trigger(ChannelSlot& slot, uint16_t instrument, uint16_t note) {
  StartNote(Data().player, slot, instrument, note);
  slot.volume = kEffectVolume;
  slot.position = 1;
}

}  // namespace

// A channel outside 1 to 8 names no slot: nothing happens.
void PlayNote(uint16_t channel, uint16_t instrument, uint16_t note) {
  if (channel < 1 || channel > kChannelSlots) return;
  Trigger(Data().player.channels[channel - 1], instrument, note);
}

// The base note is the note whose step the effect plays, so an arpeggio on the slot moves
// around the pitch that is heard.
void PlaySound(uint16_t instrument) {
  Trigger(Data().player.channels[kEffectSlot], instrument, kEffectNote);
}

// Starting the module player with the live sound settings.
#pragma once

#include <cstdint>

// Whether the live settings can drive the card: sound on, and an interrupt line and a DMA
// channel that the first interrupt controller and the 8-bit DMA controller serve.
bool SoundUsable();
// Player memory, note table, song, card reset and speaker: 0, or the init error number of the
// step that failed (4 no memory, 5 no note table, 6 bad note table, 7 bad song).
uint8_t PreparePlayer();
// PreparePlayer and playback with the live settings; false, with nothing of the player kept,
// when they cannot start it.
bool StartSound();

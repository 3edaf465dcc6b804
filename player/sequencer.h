// Helpers the mixer and the sequencer share.
#pragma once

#include <cstdint>

// The row length in output steps for the current speed and tempo.
uint16_t RowLength();

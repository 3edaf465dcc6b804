// Full-screen 320 x 200 PCX pictures: pixels straight into video memory, colours into Palette.
#pragma once

#include <cstdint>

#include "platform/far.h"

// name: zero-terminated file name. 0 when loaded, FFh when nothing was loaded.
uint8_t LoadPcx(pc::Far name);

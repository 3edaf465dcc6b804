// Video mode, the palette buffer with its DAC transfers and fades, and the retrace wait.
#pragma once

#include <cstdint>

void SetVideoMode(uint8_t mode);
void UploadPalette();
void ReadPalette();
void SetColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void ClearPalette();
// Returns when a vertical retrace begins, mixing sound while it waits.
void WaitRetrace();
void FadeIn();
void FadeOut();

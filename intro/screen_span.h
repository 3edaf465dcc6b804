// Copies of a span of the screen to and from a buffer, in 16-bit words.
#pragma once

#include <cstdint>

#include "platform/far.h"

// The screen bytes from start up to end go to the beginning of buffer.
void CopyScreenSpan(pc::Far buffer, uint16_t start, uint16_t end);
// The screen becomes colour 0 outside start..end and the buffer's first end - start bytes inside.
void ShowScreenSpan(pc::Far buffer, uint16_t start, uint16_t end);

// The mode-13h frame buffer as the blitters see it, and far-memory copies that wrap inside their
// segment as 16-bit offsets do.
#pragma once

#include <cstdint>

#include "platform/far.h"

constexpr uint16_t kScreenSegment = 0xA000;
constexpr uint16_t kScreenWidth = 320;
constexpr uint32_t kScreenBytes = 64000;

// How many of count bytes from screen position pos lie inside the frame buffer. Positions are
// 32-bit so that rows below the screen stay below it instead of wrapping to the top.
constexpr uint16_t VisibleBytes(uint32_t pos, uint16_t count) {
  if (pos >= kScreenBytes) return 0;
  return static_cast<uint16_t>(count < kScreenBytes - pos ? count : kScreenBytes - pos);
}

// Host view of count frame-buffer bytes from pos; the caller keeps them inside the screen.
uint8_t* ScreenBytes(uint32_t pos, uint16_t count);

void CopyFromFar(pc::Far from, uint8_t* to, uint16_t count);
void CopyToFar(pc::Far to, const uint8_t* from, uint16_t count);

/*
 * Gives host access to the frame buffer and copies blocks between far and host memory, splitting a
 * copy that would run past offset FFFFh so it continues at offset 0.
 */
#include "vga/screen.h"

#include <cstring>

#include "platform/pc.h"

uint8_t* ScreenBytes(uint32_t pos, uint16_t count) {
  return pc::Mem().Span(pc::Far{static_cast<uint16_t>(pos), kScreenSegment}, count);
}

namespace {

// The part of count bytes from at that lies before the end of at's segment.
uint16_t BeforeSegmentEnd(pc::Far at, uint16_t count) {
  // 32 bits wide, since offset 0 leaves 10000h bytes.
  const uint32_t room = 0x10000u - at.offset;
  return static_cast<uint16_t>(count < room ? count : room);
}

}  // namespace

void CopyFromFar(pc::Far from, uint8_t* to, uint16_t count) {
  // From offset FFF0h, 20h bytes split into 10h there and 10h from offset 0.
  const uint16_t first = BeforeSegmentEnd(from, count);
  std::memcpy(to, pc::Mem().Span(from, first), first);
  if (first < count) {
    std::memcpy(to + first, pc::Mem().Span(pc::Far{0, from.segment}, count - first), count - first);
  }
}

void CopyToFar(pc::Far to, const uint8_t* from, uint16_t count) {
  const uint16_t first = BeforeSegmentEnd(to, count);
  std::memcpy(pc::Mem().Span(to, first), from, first);
  if (first < count) {
    std::memcpy(pc::Mem().Span(pc::Far{0, to.segment}, count - first), from + first, count - first);
  }
}

#include "vga/strings.h"

#include "platform/pc.h"

namespace {

// No walk goes further than one segment, so a text without its terminator cannot hang.
constexpr uint32_t kSegmentBytes = 0x10000;

}  // namespace

uint8_t StringLength(pc::Far text) {
  return StringIndexOf(0, text);
}

void StringCopy(pc::Far dest, pc::Far src) {
  for (uint32_t i = 0; i < kSegmentBytes; ++i) {
    const uint8_t b = pc::Peek8(src + static_cast<uint16_t>(i));
    pc::Poke8(dest + static_cast<uint16_t>(i), b);
    if (b == 0) return;
  }
}

uint8_t StringIndexOf(uint8_t ch, pc::Far text) {
  uint8_t count = 0;
  for (uint32_t i = 0; i < kSegmentBytes && pc::Peek8(text + static_cast<uint16_t>(i)) != ch; ++i) {
    ++count;
  }
  return count;
}

uint8_t StringCharAt(pc::Far text, uint8_t i) {
  return pc::Peek8(text + i);
}

int16_t StringCompare(pc::Far a, pc::Far b) {
  for (uint32_t i = 0; i < kSegmentBytes; ++i) {
    const uint8_t ca = pc::Peek8(a + static_cast<uint16_t>(i));
    const uint8_t cb = pc::Peek8(b + static_cast<uint16_t>(i));
    // A terminator is below every other byte, so the longer string comes out greater.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

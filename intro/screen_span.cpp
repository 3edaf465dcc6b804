#include "intro/screen_span.h"

#include <algorithm>
#include <cstring>

#include "platform/pc.h"
#include "vga/screen.h"

namespace {

// The screen's size as a 16-bit offset, the type of the span's ends.
constexpr auto kScreenEnd = static_cast<uint16_t>(kScreenBytes);

// Offsets past the screen are taken at its end, and an end before its start is an empty span,
// so neither routine reaches outside the screen.
struct Span {
  uint16_t start;
  uint16_t end;
};
Span OnScreen(uint16_t start, uint16_t end) {
  start = std::min(start, kScreenEnd);
  end = std::clamp(end, start, kScreenEnd);
  return {start, end};
}

// Whole 16-bit words of a byte count.
uint16_t WordBytes(uint16_t bytes) {
  return static_cast<uint16_t>(bytes & ~1u);
}

}  // namespace

void CopyScreenSpan(pc::Far buffer, uint16_t start, uint16_t end) {
  const Span span = OnScreen(start, end);
  const uint16_t bytes = WordBytes(static_cast<uint16_t>(span.end - span.start));
  if (bytes == 0) return;
  std::memcpy(pc::Mem().Span(buffer, bytes), ScreenBytes(0, kScreenEnd) + span.start, bytes);
}

void ShowScreenSpan(pc::Far buffer, uint16_t start, uint16_t end) {
  const Span span = OnScreen(start, end);
  uint8_t* screen = ScreenBytes(0, kScreenEnd);
  std::memset(screen, 0, WordBytes(span.start));
  const uint16_t bytes = WordBytes(static_cast<uint16_t>(span.end - span.start));
  if (bytes != 0) std::memcpy(screen + span.start, pc::Mem().Span(buffer, bytes), bytes);
  std::memset(screen + span.end, 0, WordBytes(static_cast<uint16_t>(kScreenEnd - span.end)));
}

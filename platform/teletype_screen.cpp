/*
 * Writes bytes to the screen one at a time, as character and attribute cells in text modes and as
 * pixels in mode 13h. The object holds just the mode and what follows from it; the position lives
 * in emulated memory. Except for a bell, Put loads that position, draws or moves, lets Scroll make
 * room when the row passes the bottom, and stores the position again. Construction writes nothing
 * to memory, so Reset is the step that records the mode and homes the cursor.
 */
#include "platform/teletype_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/fonts.h"

namespace pc {

namespace {

constexpr uint8_t kBell = 0x07, kBackspace = 0x08, kLineFeed = 0x0A, kCarriageReturn = 0x0D;
constexpr uint8_t kBlank = ' ';
constexpr int kCellPixels = 8;  // mode 13h: 8x8 character cells
constexpr int kGraphicsWidth = 320;
constexpr uint32_t kGraphicsRowBytes = kGraphicsWidth * kCellPixels;

// Character columns the BIOS records for a mode: 40 in modes 0, 1 and 13h (320 pixels of
// 8-pixel glyphs), 80 in the others used here.
uint8_t ColumnsOf(uint8_t mode) {
  return mode <= 1 || mode == 0x13 ? 40 : 80;
}

}  // namespace

TeletypeScreen::TeletypeScreen(Memory& memory, uint8_t mode)
    : memory_(memory),
      mode_(mode),
      columns_(ColumnsOf(mode)),
      segment_(mode == 7               ? 0xB000
               : mode == kGraphicsMode ? 0xA000
                                       : 0xB800) {}

void TeletypeScreen::Reset() {
  memory_.Write8(Far{kModeOffset, kBiosDataSegment}, mode_);
  memory_.Write16(Far{kColumnsOffset, kBiosDataSegment}, columns_);
  memory_.Write8(Far{kActivePageOffset, kBiosDataSegment}, 0);
  memory_.Write8(Far{kLastRowOffset, kBiosDataSegment}, kRows - 1);
  SetCursor(0, 0);
}

// A cursor that a program moved off the screen is taken back to its edge.
uint8_t TeletypeScreen::column() const {
  // The clamp changes only the result: a stored 200 reads as 79 on 80 columns, and memory keeps
  // 200 until the next SetCursor.
  return std::min<uint8_t>(memory_.Read8(Far{kCursorOffset, kBiosDataSegment}), columns_ - 1);
}

uint8_t TeletypeScreen::row() const {
  return std::min<uint8_t>(memory_.Read8(Far{kCursorOffset + 1, kBiosDataSegment}), kRows - 1);
}

void TeletypeScreen::SetCursor(uint8_t column, uint8_t row) {
  memory_.Write8(Far{kCursorOffset, kBiosDataSegment}, column);
  memory_.Write8(Far{kCursorOffset + 1, kBiosDataSegment}, row);
}

void TeletypeScreen::Draw(uint8_t byte, uint8_t colour, uint8_t column, uint8_t row) {
  if (mode_ == kGraphicsMode) {
    const auto& glyph = kGraphicsFont.glyphs[byte];
    // A character row is 2,560 bytes, so row 2, column 3 starts at 5,120 + 24 = 5,144.
    uint8_t* out = memory_.Span(Far{0, segment_}, kGraphicsRowBytes * kRows) +
                   row * kGraphicsRowBytes + column * kCellPixels;
    for (int y = 0; y < kCellPixels; ++y, out += kGraphicsWidth) {
      // Bit 7 of a glyph row is its leftmost pixel.
      for (int x = 0; x < kCellPixels; ++x) out[x] = glyph[y] & (0x80 >> x) ? colour : 0;
    }
    return;
  }
  const uint16_t cell = static_cast<uint16_t>((row * columns_ + column) * 2);
  memory_.Write8(Far{cell, segment_}, byte);
  memory_.Write8(Far{static_cast<uint16_t>(cell + 1), segment_}, kAttribute);
}

void TeletypeScreen::Scroll() {
  if (mode_ == kGraphicsMode) {
    uint8_t* screen = memory_.Span(Far{0, segment_}, kGraphicsRowBytes * kRows);
    // Source and destination overlap by 23 rows, which memcpy does not allow.
    std::memmove(screen, screen + kGraphicsRowBytes, kGraphicsRowBytes * (kRows - 1));
    std::memset(screen + kGraphicsRowBytes * (kRows - 1), 0, kGraphicsRowBytes);
    return;
  }
  const uint32_t row_bytes = uint32_t{columns_} * 2;
  uint8_t* screen = memory_.Span(Far{0, segment_}, row_bytes * kRows);
  std::memmove(screen, screen + row_bytes, row_bytes * (kRows - 1));
  for (uint32_t i = row_bytes * (kRows - 1); i < row_bytes * kRows; i += 2) {
    screen[i] = kBlank;
    screen[i + 1] = kAttribute;
  }
}

void TeletypeScreen::Put(uint8_t byte, uint8_t colour) {
  uint8_t x = column(), y = row();
  switch (byte) {
    case kBell:
      // Returning here skips SetCursor, so a stored position off the screen stays as it was.
      return;
    case kBackspace:
      if (x > 0) --x;
      break;
    case kCarriageReturn:
      x = 0;
      break;
    case kLineFeed:
      ++y;
      break;
    default:
      Draw(byte, colour, x, y);
      if (++x == columns_) {
        x = 0;
        ++y;
      }
      break;
  }
  // row() gives at most 24 and one byte adds at most one row, so y never exceeds 25 and a single
  // scroll is enough.
  if (y == kRows) {
    Scroll();
    y = kRows - 1;
  }
  SetCursor(x, y);
}

}  // namespace pc

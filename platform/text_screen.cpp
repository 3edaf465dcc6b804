/*
 * Writes bytes to a text screen as character and attribute cells, following a cursor kept in the
 * BIOS data area rather than in the object. Except for a bell, Put loads the cursor, stores a cell
 * or moves, scrolls if the row ran off the bottom, and saves the cursor again. Reset records the
 * mode's values there and homes the cursor; the constructor only works out columns and segment.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr uint8_t kBell = 0x07, kBackspace = 0x08, kLineFeed = 0x0A, kCarriageReturn = 0x0D;
constexpr uint8_t kBlank = ' ';

// Character columns the BIOS records for a mode: 40 in modes 0, 1 and 13h (320 pixels of
// 8-pixel glyphs), 80 in the others used here.
uint8_t ColumnsOf(uint8_t mode) {
  return mode <= 1 || mode == 0x13 ? 40 : 80;
}

}  // namespace

TextScreen::TextScreen(Memory& memory, uint8_t mode)
    : memory_(memory),
      mode_(mode),
      columns_(ColumnsOf(mode)),
      segment_(mode == 7 ? 0xB000 : 0xB800) {}

void TextScreen::Reset() {
  memory_.Write8(Far{kModeOffset, kBiosDataSegment}, mode_);
  memory_.Write16(Far{kColumnsOffset, kBiosDataSegment}, columns_);
  memory_.Write8(Far{kActivePageOffset, kBiosDataSegment}, 0);
  memory_.Write8(Far{kLastRowOffset, kBiosDataSegment}, kRows - 1);
  SetCursor(0, 0);
}

// A cursor that a program moved off the screen is taken back to its edge.
uint8_t TextScreen::column() const {
  return std::min<uint8_t>(memory_.Read8(Far{kCursorOffset, kBiosDataSegment}), columns_ - 1);
}

uint8_t TextScreen::row() const {
  return std::min<uint8_t>(memory_.Read8(Far{kCursorOffset + 1, kBiosDataSegment}), kRows - 1);
}

void TextScreen::SetCursor(uint8_t column, uint8_t row) {
  memory_.Write8(Far{kCursorOffset, kBiosDataSegment}, column);
  memory_.Write8(Far{kCursorOffset + 1, kBiosDataSegment}, row);
}

void TextScreen::Scroll() {
  const uint32_t row_bytes = uint32_t{columns_} * 2;
  uint8_t* screen = memory_.Span(Far{0, segment_}, row_bytes * kRows);
  // The ranges overlap, so the copy has to be memmove; it leaves the old bottom row in place for
  // the loop below to blank.
  std::memmove(screen, screen + row_bytes, row_bytes * (kRows - 1));
  for (uint32_t i = row_bytes * (kRows - 1); i < row_bytes * kRows; i += 2) {
    screen[i] = kBlank;
    screen[i + 1] = kAttribute;
  }
}

void TextScreen::Put(uint8_t byte) {
  uint8_t x = column(), y = row();
  switch (byte) {
    case kBell:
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
    default: {
      // Two bytes a cell: row 1, column 2 of 80 gives (80 + 2) * 2 = 164, with the attribute at
      // 165.
      const uint16_t cell = static_cast<uint16_t>((y * columns_ + x) * 2);
      memory_.Write8(Far{cell, segment_}, byte);
      memory_.Write8(Far{static_cast<uint16_t>(cell + 1), segment_}, kAttribute);
      if (++x == columns_) {
        x = 0;
        ++y;
      }
      break;
    }
  }
  // A character put in the last cell scrolls at once, not when the next one arrives.
  if (y == kRows) {
    Scroll();
    y = kRows - 1;
  }
  SetCursor(x, y);
}

}  // namespace pc

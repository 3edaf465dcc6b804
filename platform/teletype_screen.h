// The BIOS teletype on page 0 of the screen. The cursor lives in the BIOS data area (0040:0050
// column, 0040:0051 row) as on a PC, so a mode set and every writer share it.
//   Text modes: video memory at B800h (B000h in mode 7), 25 rows of 40 or 80 columns by mode;
//   a character is stored with attribute 07h.
//   Mode 13h: 40 columns by 25 rows of 8x8 cells at A000h; a character is drawn with the 8x8
//   font, its set pixels in the colour given and the rest of its cell in colour 0.
//   07h bell: no glyph.  08h backspace: one column left, nothing erased.
//   0Ah line feed: one row down.  0Dh carriage return: column 0.
//   Anything else: the character, then one column on; past the last column on to the next
//   row; below row 25 the screen scrolls up one row (8 pixel lines in mode 13h), the new
//   bottom row blank.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace pc {

class TeletypeScreen {
 public:
  static constexpr uint16_t kBiosDataSegment = 0x0040;
  static constexpr uint16_t kModeOffset = 0x49, kColumnsOffset = 0x4A, kCursorOffset = 0x50,
                            kActivePageOffset = 0x62, kLastRowOffset = 0x84;
  static constexpr uint8_t kRows = 25;
  static constexpr uint8_t kAttribute = 0x07;  // light grey on black
  static constexpr uint8_t kGraphicsMode = 0x13;

  static bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }
  // The modes whose screen the teletype writes: the text modes and mode 13h.
  static bool Supports(uint8_t mode) { return IsTextMode(mode) || mode == kGraphicsMode; }

  TeletypeScreen(Memory& memory, uint8_t mode);

  // What the BIOS records at a mode set: the mode, its columns, page 0, the cursor at 0,0.
  void Reset();
  // colour: the foreground of a character drawn in mode 13h; text modes use kAttribute.
  void Put(uint8_t byte, uint8_t colour);

  uint8_t columns() const { return columns_; }
  uint8_t column() const;
  uint8_t row() const;

 private:
  void SetCursor(uint8_t column, uint8_t row);
  void Draw(uint8_t byte, uint8_t colour, uint8_t column, uint8_t row);
  void Scroll();

  Memory& memory_;
  uint8_t mode_;
  uint8_t columns_;
  uint16_t segment_;
};

}  // namespace pc

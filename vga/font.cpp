/*
 * Cuts the glyphs out of the sprite sheet on the screen into one packed block, then draws text
 * with them. BuildFont has to run while the sheet is on the screen and before any text is drawn,
 * because drawing finds its images through GlyphBlock. PrintText passes bytes through DrawChar and
 * GlyphIndex to the packed blitter. They share textCursor: textOffset is where the next glyph
 * goes, textX and textY where the line starts.
 */
#include "vga/font.h"

#include "platform/pc.h"
#include "player/sound_effects.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "startup/program_entry.h"
#include "vga/packed_image.h"
#include "vga/pcx.h"
#include "vga/screen.h"
#include "vga/strings.h"

namespace {

constexpr uint16_t kSheetX = 32;
constexpr uint16_t kSheetY = 80;
constexpr uint16_t kGlyphSize = 8;
constexpr uint16_t kGlyphAdvance = 7;
// 4,224 bytes: 128 for the offset table and 4,096 for images, or 64 a glyph on average. A fully
// opaque glyph takes 80, so the sheet relies on transparent pixels to fit.
constexpr uint16_t kGlyphBlockBytes = kGlyphBlockParagraphs * 16;
constexpr uint16_t kBellInstrument = 23;

constexpr uint8_t kCursorMargin = 0x01;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kRepaintMenu = 0x08;
constexpr uint8_t kLineBreak = 0x0A;

}  // namespace

// Both letter cases share glyphs 0 to 25. Every result is below kGlyphCount, which keeps the
// unchecked table lookup in GlyphImage within the table.
uint8_t GlyphIndex(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch - 'A');
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a');
  if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0' + 32);
  if (ch >= 0x80 && ch <= 0x8F) return static_cast<uint8_t>(ch - 0x80 + 48);
  switch (ch) {
    case '\'':
      return 26;
    case '(':
      return 27;
    case ')':
      return 28;
    case '!':
      return 29;
    case '?':
      return 30;
    case '.':
      return 31;
    case '/':
      return 42;
    case ':':
      return 43;
    case ',':
      return 44;
    case '+':
      return 45;
    case '-':
      return 46;
    case ' ':
      return 47;
    default:
      return kUnknownGlyph;
  }
}

uint8_t BuildFont() {
  VgaData& vga = Data().vga;
  const pc::Far block = AllocParagraphs(kGlyphBlockParagraphs);
  if (block.IsNull()) return 0xFF;
  vga.GlyphBlock = block;

  // Each glyph is packed into a scratch buffer big enough for any 8 x 8 glyph and copied into
  // the block only if it fits, so a sheet with too busy a font never writes past the block.
  const pc::Far scratch = DataFar(vga.glyphScratch);
  uint16_t write = kGlyphTableBytes;
  for (uint8_t k = 0; k < kGlyphCount; ++k) {
    const auto x = static_cast<uint16_t>(kSheetX + kGlyphSize * (k % 8));
    const auto y = static_cast<uint16_t>(kSheetY + kGlyphSize * (k / 8));
    const uint16_t length = PackImage(x, y, x + kGlyphSize - 1, y + kGlyphSize - 1, scratch);
    if (length > kGlyphBlockBytes - write) {
      FreeBlock(block);
      // Cleared so that GlyphBlock does not keep pointing at freed memory.
      vga.GlyphBlock = pc::Far{};
      return 0xFF;
    }
    // Offsets count from the start of the block, table included, so glyph 0 is at 128.
    pc::Poke16(block + static_cast<uint16_t>(2 * k), write);
    CopyToFar(block + write, vga.glyphScratch, length);
    write = static_cast<uint16_t>(write + length);
  }

  // Gives back the unused tail: 3,000 bytes written keep 188 paragraphs. The block must stay at
  // its address, so any other result counts as failure.
  const pc::Far shrunk = ResizeBlock(block, static_cast<uint16_t>(write / 16 + 1));
  return shrunk == block ? 0 : 0xFF;
}

pc::Far GlyphImage(uint8_t glyph) {
  const pc::Far block = Data().vga.GlyphBlock;
  return block + pc::Peek16(block + static_cast<uint16_t>(2 * glyph));
}

void DrawChar(uint8_t ch) {
  TextCursor& cursor = Data().vga.textCursor;
  DrawPackedImage(cursor.textOffset, GlyphImage(GlyphIndex(ch)), kGlyphSize);
  // One column narrower than the glyph: its eighth column lies under the next glyph's first.
  cursor.textOffset = static_cast<uint16_t>(cursor.textOffset + kGlyphAdvance);
}

void SetTextCursor(uint16_t x, uint16_t y) {
  TextCursor& cursor = Data().vga.textCursor;
  cursor.textOffset = static_cast<uint16_t>(x + y * kScreenWidth);
  cursor.textX = x;
  cursor.textY = y;
}

void PrintText(pc::Far text) {
  uint16_t glyphs = 0;  // drawn on the current line
  for (uint8_t b; (b = pc::Peek8(text)) != 0; text = text + 1) {
    TextCursor& cursor = Data().vga.textCursor;
    switch (b) {
      // After three glyphs on a line that starts at x = 10, textX becomes 31.
      case kCursorMargin:
        // The following lines start where this byte stands; it is drawn as well.
        cursor.textX = static_cast<uint16_t>(cursor.textX + kGlyphAdvance * glyphs);
        DrawChar(b);
        ++glyphs;
        break;
      case kBell:
        if (Data().intro.soundOn == 1) {
          PlaySound(kBellInstrument);
        } else {
          PrintDosText(DataFar(Data().vga.bell));
        }
        break;
      case kRepaintMenu:
        // The picture overwrites the screen, text included, so printing resumes at the start of
        // the current line.
        LoadPcx(DataFar(Data().vga.menuPicture));
        SetTextCursor(cursor.textX, cursor.textY);
        break;
      case kLineBreak:
        // The row comes from textOffset, not textY: offset 6,431 is in row 20, so the next line
        // starts at row 28.
        SetTextCursor(cursor.textX, static_cast<uint16_t>(cursor.textOffset / kScreenWidth + 8));
        glyphs = 0;
        break;
      default:
        DrawChar(b);
        ++glyphs;
        break;
    }
  }
}

void PrintCentred(uint16_t y, pc::Far text) {
  const int16_t n = StringLength(text);
  // Ten characters start at 160 - 31 = 129. Beyond 46 the result turns negative and wraps, so
  // longer texts do not fit.
  const auto x = static_cast<uint16_t>(160 - ((n - 1) * 7) / 2);  // signed, towards zero
  SetTextCursor(x, y);
  PrintText(text);
}

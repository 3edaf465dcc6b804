/*
 * Tests the font from sprite sheet to screen: BuildFont packs 64 cells of video memory into a far
 * block, and the drawing calls take glyphs from it and move the text cursor in the data segment.
 * The fixture's sheet gives each glyph a colour of its own, so a test can draw text and read back
 * from the pixels which glyph landed where. Drawing tests first call BuildTestFont, which builds
 * the glyphs and then blanks the sheet off the screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/vga.h"
#include "player/sound_effects.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/vga/vga_fixture.h"
#include "tools/pcx/pcx_writer.h"
#include "vga/font.h"
#include "vga/packed_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// DOS keeps a header in the paragraph just below a block, with the block's size in paragraphs in
// the word at offset 3.
uint16_t BlockParagraphs(pc::Far block) {
  return pc::Peek16(pc::Far{3, static_cast<uint16_t>(block.segment - 1)});
}

// The character map, written out from its table.
int ExpectedGlyph(int ch) {
  // Letters of both cases share glyphs 0 to 25. Digits start at 32, so '7' is 39, and bytes from
  // 0x80 start at 48, so 0x85 is 53.
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a';
  if (ch >= '0' && ch <= '9') return 32 + ch - '0';
  if (ch >= 0x80 && ch <= 0x8F) return 48 + ch - 0x80;
  const std::string others = "'()!?./:,+- ";
  const int glyphs[] = {26, 27, 28, 29, 30, 31, 42, 43, 44, 45, 46, 47};
  const size_t at = others.find(static_cast<char>(ch));
  // The two lists run in parallel: '/' is at index 6 and gives 42. A byte found nowhere gets the
  // fallback, 52.
  return at == std::string::npos || ch == 0 ? 52 : glyphs[at];
}

class FontTest : public VgaTest {
 protected:
  // A sprite sheet whose glyph k is a diagonal of colour k + 1: pixel (r, r) of its cell for
  // each row r, the rest transparent.
  void DrawSheet() {
    FillVideoMemory(kTransparent, 0);
    for (int k = 0; k < 64; ++k) {
      // Glyph 10 is in column 2 of row 1, so its diagonal starts at (48, 88) in colour 11. Colours
      // start at 1 because 0 is the blank screen.
      for (int r = 0; r < 8; ++r) pixel(32 + 8 * (k % 8) + r, 80 + 8 * (k / 8) + r) = k + 1;
    }
  }
  // Which glyph a drawing at (x, y) shows, by its colour; -1 when the diagonal is not intact.
  int GlyphAt(int x, int y) {
    // A blank spot has an intact diagonal of colour 0, which also comes out as -1.
    const int colour = pixel(x, y);
    for (int r = 1; r < 8; ++r) {
      if (pixel(x + r, y + r) != colour) return -1;
    }
    return colour - 1;
  }
  void BuildTestFont() {
    DrawSheet();
    ASSERT_EQ(BuildFont(), 0);
    // Blanks the screen only after the build, which reads its cells from there.
    FillVideoMemory(0, 0);
  }
  TextCursor& cursor() { return Data().vga.textCursor; }
};

TEST_F(FontTest, BuildFontPacksTheCellsInOrderAndShrinksItsBlock) {
  // Not BuildTestFont: the sheet must stay on screen for PackImage to pack the same cells again
  // below.
  DrawSheet();
  ASSERT_EQ(BuildFont(), 0);
  const pc::Far block = Data().vga.GlyphBlock;
  ASSERT_FALSE(block.IsNull());
  EXPECT_EQ(block.offset, 0);
  const pc::Far scratch = Alloc(8);
  // The block opens with 64 two-byte offsets, 128 bytes, and the first glyph follows them.
  uint16_t expected_offset = 128;
  for (int k = 0; k < 64; ++k) {
    const uint16_t x = 32 + 8 * (k % 8), y = 80 + 8 * (k / 8);
    const uint16_t length = PackImage(x, y, x + 7, y + 7, scratch);
    ASSERT_EQ(pc::Peek16(block + static_cast<uint16_t>(2 * k)), expected_offset) << "glyph " << k;
    EXPECT_EQ(Peek(block + expected_offset, length), Peek(scratch, length)) << "glyph " << k;
    expected_offset += length;
  }
  // The size is rounded down and one paragraph added, so 1,000 bytes keep 63 paragraphs and 1,024
  // keep 65.
  EXPECT_EQ(BlockParagraphs(block), expected_offset / 16 + 1);
}

TEST_F(FontTest, BuildFontWithoutMemoryFails) {
  DrawSheet();
  ExhaustMemory(264);
  EXPECT_EQ(BuildFont(), 0xFF);
}

TEST_F(FontTest, GlyphsThatDoNotFitTheBlockAreNotWrittenPastIt) {
  // Every row of every cell alternates transparent and opaque: 104 bytes a glyph, 6,656 in all.
  FillVideoMemory(kTransparent, 0);
  for (int y = 80; y < 144; ++y) {
    for (int x = 33; x < 96; x += 2) pixel(x, y) = 0x10;
  }
  // Let the glyph block land just before a block of our own.
  const pc::Far hole = Alloc(264);
  // The hole holds 264 * 16 = 4,224 bytes, but the offsets and glyphs need 128 + 6,656 = 6,784, so
  // packing has to stop before it reaches this block.
  const pc::Far fence = Alloc(1);
  // The extra paragraph is the fence's header. The test proves nothing unless the two blocks are
  // neighbours.
  ASSERT_EQ(fence.segment, hole.segment + 265);
  Poke(fence, Bytes(16, 0xAB));
  // An overrun would reach the header before the fence's own bytes, so both are compared
  // afterwards.
  const Bytes fence_header = Peek(pc::Far{0, static_cast<uint16_t>(fence.segment - 1)}, 16);
  FreeBlock(hole);

  EXPECT_EQ(BuildFont(), 0xFF);
  EXPECT_TRUE(Data().vga.GlyphBlock.IsNull());
  EXPECT_EQ(Peek(fence, 16), Bytes(16, 0xAB));
  EXPECT_EQ(Peek(pc::Far{0, static_cast<uint16_t>(fence.segment - 1)}, 16), fence_header);
  // The hole can be handed out again only if the failed build freed it.
  EXPECT_EQ(AllocParagraphs(264), hole) << "the glyph block was released";
}

TEST_F(FontTest, DrawCharFollowsTheCharacterMapAndAdvancesSeven) {
  BuildTestFont();
  for (int ch = 0; ch < 256; ++ch) {
    // Neighbouring bytes can share a glyph, as 0 and 1 share the fallback, so a call that drew
    // nothing would pass on the last one's pixels.
    FillVideoMemory(0, 0);
    cursor().textOffset = 40 * 320 + 100;
    DrawChar(static_cast<uint8_t>(ch));
    ASSERT_EQ(GlyphAt(100, 40), ExpectedGlyph(ch)) << "byte " << ch;
    // The cell is eight pixels wide but the advance is seven, so neighbouring glyphs overlap by
    // one column.
    ASSERT_EQ(+cursor().textOffset, 40 * 320 + 107);
  }
}

TEST_F(FontTest, GlyphsBelowTheScreenAreClipped) {
  BuildTestFont();
  FillVideoMemory(0, 0x66);
  cursor().textOffset = 193 * 320 + 8;  // seven of eight lines on screen
  DrawChar('A');
  cursor().textOffset = 200 * 320 + 8;  // wholly below
  DrawChar('A');
  // This is row 204; one line further on, 16 bits would wrap to offset 304, in the top row.
  cursor().textOffset = 0xFFF0;  // would wrap to the top in 16 bits
  DrawChar('A');
  int drawn = 0;
  for (int i = 0; i < 64000; ++i) drawn += screen()[i] != 0;
  // A test glyph has one pixel a row, so rows 193 to 199 of the first drawing give seven and the
  // other two give none.
  EXPECT_EQ(drawn, 7);
  EXPECT_TRUE(BeyondScreenIs(0x66));
}

// textX and textY keep the start of the current line while textOffset moves with each glyph, so
// after "cd" it is 14 pixels past the margin.
TEST_F(FontTest, LineBreakStartsTheNextLineAtTheMarginEightRowsDown) {
  BuildTestFont();
  SetTextCursor(100, 96);
  PrintText(Text("ab\ncd"));
  EXPECT_EQ(GlyphAt(100, 96), 0);
  EXPECT_EQ(GlyphAt(107, 96), 1);
  EXPECT_EQ(GlyphAt(100, 104), 2);
  EXPECT_EQ(GlyphAt(107, 104), 3);
  EXPECT_EQ(+cursor().textX, 100);
  EXPECT_EQ(+cursor().textY, 104);
  EXPECT_EQ(+cursor().textOffset, 104 * 320 + 114);
}

// Glyphs at 305, 312 and 319 leave the offset at 20 * 320 + 326, which is already row 21, and
// eight rows below that is 29.
TEST_F(FontTest, LinePastTheRightEdgePutsTheNextLineOneRowLower) {
  BuildTestFont();
  SetTextCursor(305, 20);
  PrintText(Text("abc\nd"));  // the third glyph starts at x = 319
  EXPECT_EQ(+cursor().textY, 29);
  EXPECT_EQ(GlyphAt(305, 29), 3);
}

// After "ab" from column 10 the byte stands at 24. It draws the fallback glyph there, and the
// following lines start at that column.
TEST_F(FontTest, MarginByteMovesTheMarginAndIsDrawn) {
  BuildTestFont();
  SetTextCursor(10, 20);
  PrintText(Text("ab\x01\ncd\nx"));
  EXPECT_EQ(GlyphAt(24, 20), 52);
  EXPECT_EQ(GlyphAt(24, 28), 2);
  EXPECT_EQ(GlyphAt(24, 36), 23);
  EXPECT_EQ(+cursor().textX, 24);
}

// Records the bytes that the program sends to the console.
class ConsoleRecorder : public pc::MachineHost {
 public:
  void OnConsole(uint8_t byte) override { bytes.push_back(byte); }
  Bytes bytes;
};

TEST_F(FontTest, BellWithSoundOffRingsTheConsoleAndDrawsNothing) {
  BuildTestFont();
  ConsoleRecorder console;
  program_.machine().SetHost(&console);
  Data().intro.soundOn = 0;
  SetTextCursor(50, 50);
  PrintText(Text("a\ab"));
  // The recorder is a local and is gone before the fixture's machine, so it has to be detached
  // first.
  program_.machine().SetHost(nullptr);
  EXPECT_EQ(console.bytes, Bytes{0x07});
  EXPECT_EQ(GlyphAt(57, 50), 1) << "the bell takes no room";
  EXPECT_EQ(+cursor().textOffset, 50 * 320 + 64);
}

TEST_F(FontTest, BellWithSoundOnPlaysInstrument23AndPrintsNothing) {
  BuildTestFont();
  ConsoleRecorder console;
  program_.machine().SetHost(&console);
  Data().intro.soundOn = 1;
  // Must be at least 23 for the bell's instrument to exist.
  Data().player.instrumentCount = 30;
  SetTextCursor(50, 50);
  PrintText(Text("\a\n"));
  program_.machine().SetHost(nullptr);
  EXPECT_TRUE(console.bytes.empty());
  EXPECT_EQ(Data().player.channels[kEffectSlot].instrument, 23);
  EXPECT_EQ(+cursor().textY, 58) << "the line had no glyph and the break still works";
}

TEST_F(FontTest, RepaintByteReloadsTheMenuPictureAndReturnsToTheLineStart) {
  BuildTestFont();
  Bytes picture(64000);
  // Values 100 to 106 match no glyph colour, so picture and text cannot be confused.
  for (int i = 0; i < 64000; ++i) picture[i] = static_cast<uint8_t>(i % 7 + 100);
  std::array<uint8_t, 768> rgb{};
  rgb.fill(0x80);
  program_.WriteFile("SMENU.PCX", pcx::Write(320, 200, picture, rgb));
  // The repaint fills the palette in the data segment, with 0x80 cut to six bits as 0x20, but must
  // leave the DAC as it is here.
  const std::array<uint8_t, 768> dac = program_.machine().vga().dac();

  SetTextCursor(60, 70);
  PrintText(Text("ab\bc"));
  EXPECT_EQ(GlyphAt(60, 70), 2);
  EXPECT_EQ(pixel(67, 70), picture[70 * 320 + 67]) << "the first line was painted over";
  EXPECT_EQ(pixel(0, 0), picture[0]);
  EXPECT_EQ(Data().vga.Palette[0], 0x20);
  EXPECT_EQ(program_.machine().vga().dac(), dac);
}

// With no picture on disk the old text stays: "c" replaces "a" at the line start and "b" is still
// there.
TEST_F(FontTest, RepaintByteWithoutThePictureStillReturnsToTheLineStart) {
  BuildTestFont();
  SetTextCursor(60, 70);
  PrintText(Text("ab\bc"));
  EXPECT_EQ(GlyphAt(60, 70), 2);
  EXPECT_EQ(GlyphAt(67, 70), 1);
}

struct CentredCase {
  std::string text;
  // The values fit 160 - 7 * (n - 1) / 2, cut towards zero, where n counts the line break too:
  // "options" gives 160 - 21 = 139, "start\n" 160 - 17 = 143 and "" 160 + 3 = 163.
  uint16_t x;
};

class PrintCentredTest : public FontTest, public ::testing::WithParamInterface<CentredCase> {};

TEST_P(PrintCentredTest, StartsAtTheCentredColumn) {
  BuildTestFont();
  PrintCentred(40, Text(GetParam().text));
  EXPECT_EQ(+cursor().textX, GetParam().x);
  // Without a first character to draw there is no glyph to look for, only the column.
  if (!GetParam().text.empty() && GetParam().text[0] != '\n') {
    EXPECT_EQ(GlyphAt(GetParam().x, 40), ExpectedGlyph(GetParam().text[0]));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, PrintCentredTest,
                         ::testing::Values(CentredCase{"start\n", 143}, CentredCase{"options", 139},
                                           CentredCase{"", 163}, CentredCase{"a", 160},
                                           CentredCase{"ab", 157}));

}  // namespace

// The colour rain: tile and steps from the upper-memory words, rotation, the screen fill; the
// title's packing and the text page's drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "intro/colour_rain.h"
#include "intro/demo_loop.h"
#include "intro/script_reader.h"
#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/intro/intro_fixture.h"
#include "vga/font.h"
#include "vga/packed_image.h"
#include "vga/pcx.h"

namespace {

// The program's block is shrunk first, so that BuildRain and AllocParagraphs have free memory to
// take from.
class ColourRainTest : public IntroTest {
 protected:
  ColourRainTest() { ShrinkProgramBlock(); }

  // Fills the 80 words at C800:0000, 40 for the steps and then 40 for the phases. A shorter list
  // is repeated, so one word fills them all; an empty list would divide by zero.
  void SetWords(const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < 80; ++i) {
      pc::Poke16(pc::Far{static_cast<uint16_t>(2 * i), 0xC800}, words[i % words.size()]);
    }
  }
  // A view of the table in the machine's memory, not a copy: it changes with each RainStep, so a
  // test that needs the old state has to save it.
  RainTable& Table(pc::Far block) { return pc::Ref<RainTable>(block); }
  // The whole 64 KiB segment, 1536 bytes more than the 64000 visible ones, so that writes past the
  // screen can be seen.
  uint8_t* Screen() { return pc::Mem().Span(pc::Far{0, 0xA000}, 0x10000); }
};

TEST_F(ColourRainTest, StepsAndPhasesComeFromTheUpperMemoryWords) {
  std::vector<uint16_t> words(80);
  // The steps run through all of 1 to 5. As 1001 mod 40 = 1, column k gets phase (k + 5) % 40 and
  // each phase occurs once. Column 0 has words 3 and 5: step 4, colour 21 in row 0, and in row 35
  // the colours wrap to 16.
  for (int k = 0; k < 40; ++k) {
    words[k] = static_cast<uint16_t>(k * 7 + 3);          // steps (w mod 5) + 1
    words[40 + k] = static_cast<uint16_t>(k * 1001 + 5);  // phases w mod 40
  }
  SetWords(words);
  // Cleared so that the 1 seen below must come from BuildRain.
  Data().vga.FullRedraw = 0;
  const pc::Far block = BuildRain();
  ASSERT_FALSE(block.IsNull());
  EXPECT_EQ(+Data().vga.FullRedraw, 1);
  const RainTable& table = Table(block);
  for (int k = 0; k < 40; ++k) {
    EXPECT_EQ(table.steps[k], words[k] % 5 + 1);
    const int phase = words[40 + k] % 40;
    for (int j = 0; j < 40; ++j)
      ASSERT_EQ(table.rows[j][k], 16 + (phase + j) % 40) << k << "," << j;
  }
}

TEST_F(ColourRainTest, EmptyUpperMemoryGivesFallingHorizontalBands) {
  for (uint16_t word : {0xFFFF, 0x0000}) {
    SetWords({word});
    const pc::Far block = BuildRain();
    const RainTable& table = Table(block);
    // Both words are multiples of 5, hence step 1 in every column. Row 0 has colour 31 for FFFFh
    // and 16 for 0.
    const int phase = word % 40;  // 15 or 0
    for (int k = 0; k < 40; ++k) {
      EXPECT_EQ(table.steps[k], 1);
      EXPECT_EQ(table.rows[0][k], 16 + phase);
    }
    FreeBlock(block);
  }
}

TEST_F(ColourRainTest, EveryColumnRotatesDownByItsStep) {
  std::vector<uint16_t> words(80);
  for (int k = 0; k < 80; ++k) words[k] = static_cast<uint16_t>(k * 13);
  SetWords(words);
  const pc::Far block = BuildRain();
  RainTable& table = Table(block);
  uint8_t before[40][40];
  for (int j = 0; j < 40; ++j) {
    for (int k = 0; k < 40; ++k) before[j][k] = table.rows[j][k];
  }
  RainStep(block);
  for (int k = 0; k < 40; ++k) {
    const int s = table.steps[k];
    // Row j now holds what stood s rows higher. The + 40 keeps the left side of % from going
    // negative: with s = 3, row 1 comes from row 38.
    for (int j = 0; j < 40; ++j) ASSERT_EQ(table.rows[j][k], before[(j - s + 40) % 40][k]);
  }
  // Forty passes bring every column back where it started.
  for (int pass = 1; pass < 40; ++pass) RainStep(block);
  // The first pass and these 39 make 40, so a column of step 3 has moved 120 rows, three whole
  // turns.
  for (int j = 0; j < 40; ++j) {
    for (int k = 0; k < 40; ++k) ASSERT_EQ(table.rows[j][k], before[j][k]);
  }
}

TEST_F(ColourRainTest, ShowRainRepeatsTheTileOverTheWholeScreenOnly) {
  std::vector<uint16_t> words(80);
  for (int k = 0; k < 80; ++k) words[k] = static_cast<uint16_t>(k * 37 + 11);
  SetWords(words);
  const pc::Far block = BuildRain();
  const pc::Far band = AllocParagraphs(kRainBandParagraphs);
  ASSERT_FALSE(band.IsNull());
  RainStep(block);
  // EEh lies outside the rain's colours 16 to 55, so a pixel left undrawn cannot match the table.
  std::fill(Screen(), Screen() + 0x10000, 0xEE);
  ShowRain(block, band);
  const RainTable& table = Table(block);
  for (int y = 0; y < 200; ++y) {
    // The tile of 40 x 40 fits 8 times across and 5 times down, with no remainder at either edge.
    for (int x = 0; x < 320; ++x) ASSERT_EQ(Screen()[y * 320 + x], table.rows[y % 40][x % 40]);
  }
  for (int i = 64000; i < 0x10000; ++i) ASSERT_EQ(Screen()[i], 0xEE) << i;
}

class TitleTest : public IntroTest {
 protected:
  // The order matters: LoadIntroGraphics reads the files just written and shrinks the program's
  // block, which the two allocations after it rely on. The guard area is 256 paragraphs, 4096
  // bytes, of A5h.
  TitleTest() {
    WriteDataFiles();
    LoadIntroGraphics();
    scratch_ = AllocParagraphs(kRainBandParagraphs);
    // Room for the title block and a guard area after it.
    area_ = AllocParagraphs(kTitleParagraphs + 256);
    std::fill(Area(), Area() + (kTitleParagraphs + 256) * 16, 0xA5);
  }
  uint8_t* Area() { return pc::Mem().Span(area_, (kTitleParagraphs + 256) * 16); }
  uint8_t* Screen() { return pc::Mem().Span(pc::Far{0, 0xA000}, 0x10000); }
  pc::Far scratch_{}, area_{};
};

TEST_F(TitleTest, TitlePacksAsTheWholeRectangleDoes) {
  program().WriteFile("SMENU.PCX", MenuPicture());
  ASSERT_EQ(LoadPcx(DataFar(Data().intro.menuPicture)), 0);
  ASSERT_TRUE(PackTitle(area_, scratch_));
  // The same rectangle packed in one call, into memory with room to spare.
  const pc::Far whole = AllocParagraphs(0x1000);
  // PackImage is given only coordinates and a target, so it depends on the picture still being
  // loaded after PackTitle has run.
  const uint16_t size = PackImage(29, 13, 281, 84, whole);
  ASSERT_LE(size, kTitleLimit);
  EXPECT_EQ(0, std::memcmp(Area(), pc::Mem().Span(whole, size), size));
  // The first byte after the packed title still has the guard value: nothing was written beyond
  // the size that PackImage gives.
  EXPECT_EQ(Area()[size], 0xA5);
}

TEST_F(TitleTest, TitleTooLargeStopsInsideItsBlock) {
  program().WriteFile("SMENU.PCX", MenuPicture(true));
  ASSERT_EQ(LoadPcx(DataFar(Data().intro.menuPicture)), 0);
  EXPECT_FALSE(PackTitle(area_, scratch_));
  // Checked from the limit to the end of the guard area, because a refused title may leave its
  // beginning in the block but nothing from kTitleLimit on.
  for (int i = kTitleLimit; i < (kTitleParagraphs + 256) * 16; ++i) ASSERT_EQ(Area()[i], 0xA5) << i;
}

TEST_F(TitleTest, TextPageCellsLieEightApartAndRowsSevenWithNothingBelowTheScreen) {
  program().WriteFile("veldrin.txt", "");
  const pc::Far reader = CreateScriptReader(DataFar(Data().intro.scriptFile));
  ASSERT_FALSE(reader.IsNull());
  TextPage& page = pc::Ref<TextPage>(pc::Ref<ScriptReader>(reader).page);
  std::fill(page.cells, page.cells + kPageCells, 'B');  // glyph 1 everywhere, rows 23 and 24 too
  // A is glyph 0, colour 100, among the B cells of colour 101, so the checks can tell which cell a
  // pixel belongs to.
  page.cells[3 * 40 + 5] = 'A';
  std::fill(Screen(), Screen() + 0x10000, 0xEE);
  SetTextCursor(12, 34);
  DrawTextPage(reader);
  // Glyph k of the fixture's sheet is a 6 x 7 block of colour 100 + k; the cell of column 5,
  // row 3 starts at (40, 53).
  EXPECT_EQ(Screen()[53 * 320 + 40], 100);
  EXPECT_EQ(Screen()[59 * 320 + 45], 100);
  // Column 4 starts at x = 32 and its glyph is 6 wide, so 37 is its last opaque pixel. The two
  // transparent columns after a glyph leave the background, as at x = 46.
  EXPECT_EQ(Screen()[53 * 320 + 37], 101);
  EXPECT_EQ(Screen()[53 * 320 + 46], 0xEE);
  EXPECT_EQ(Screen()[31 * 320 + 100], 0xEE) << "nothing above the page";
  EXPECT_EQ(Screen()[199 * 320 + 1], 101) << "row 23 reaches the last line";
  for (int i = 64000; i < 0x10000; ++i) ASSERT_EQ(Screen()[i], 0xEE) << "past the screen: " << i;
  // The text cursor is put back where its saved position says.
  EXPECT_EQ(+Data().vga.textCursor.textOffset, 34 * 320 + 12);
}

}  // namespace

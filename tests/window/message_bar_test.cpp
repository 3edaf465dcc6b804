/*
 * Checks how message lines become a bar above the picture. WrapLines cuts text into rows within a
 * width and a row limit, PaintBar draws such rows into ARGB pixels, and LayOutBelowBar fits the
 * picture into the height that is left. Expected values are written out or derived from the font
 * and from LayOut, so the tests share no state.
 */
#include "host/window/message_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fonts.h"

namespace window {
namespace {

TEST(WrapLinesTest, WrapsAtSpacesCutsLongWordsAndMarksWhatDidNotFit) {
  struct Case {
    std::vector<std::string> lines;
    int columns, max_rows;
    std::vector<std::string> rows;
  };
  // With 5 columns and 2 rows, "aa bb cc dd ee" leaves "ee" over, so the last row gives up "dd"
  // for the mark: "cc..." is exactly 5 wide.
  const Case cases[] = {
      {{"one two three"}, 20, 5, {"one two three"}},
      {{"one two three"}, 7, 5, {"one two", "three"}},
      {{"one two three"}, 8, 5, {"one two", "three"}},
      {{"abcdefghij"}, 4, 5, {"abcd", "efgh", "ij"}},
      {{"first", "second"}, 10, 5, {"first", "second"}},  // each line starts a row
      {{"aa bb cc dd ee"}, 5, 2, {"aa bb", "cc..."}},
      {{"aa bb cc dd"}, 5, 2, {"aa bb", "cc dd"}},  // just fits: no mark
      {{"aa", "bb", "cc"}, 5, 2, {"aa", "bb..."}},
      {{"aa bb"}, 2, 1, {".."}},  // narrower than the mark: as much of it as fits
      {{}, 10, 5, {}},
      {{"text"}, 0, 5, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapLines(c.lines, c.columns, c.max_rows), c.rows)
        << (c.lines.empty() ? "" : c.lines[0]) << " at " << c.columns << "x" << c.max_rows;
  }
}

TEST(PaintBarTest, DrawsEachCharacterWithTheTextFontOnItsOwnRow) {
  EXPECT_EQ(PaintBar({}, 640, 480).size, Size{});
  const BarImage bar = PaintBar({"A", "B"}, 640, 480);
  // Two 16-pixel rows plus a 4-pixel margin above and below: 40 in all.
  ASSERT_EQ(bar.size, (Size{640, 2 * 16 + 8}));
  ASSERT_EQ(bar.argb.size(), 640u * bar.size.h);
  // The corner pixel lies in the margin, so no glyph can cover it.
  const uint32_t background = bar.argb[0];
  // Row r's glyph starts 4 pixels in, 4 + 16r down; its set bits are ink, the rest background.
  for (int r = 0; r < 2; ++r) {
    const auto& glyph = pc::kTextFont.glyphs[static_cast<uint8_t>("AB"[r])];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t pixel = bar.argb[static_cast<size_t>(4 + 16 * r + y) * 640 + 4 + x];
        // Bit 7 is a glyph row's leftmost pixel: x = 0 tests bit 7, x = 7 tests bit 0.
        EXPECT_EQ(pixel != background, (glyph[y] >> (7 - x) & 1) != 0) << r << " " << x << "," << y;
      }
    }
  }
}

TEST(PaintBarTest, TakesAtMostAThirdOfTheWindow) {
  // Forty rows would take 40 * 16 + 8 = 648 pixels, more than the whole window, so the limit of
  // 160 has to act.
  const std::vector<std::string> many(40, "a line of its own");
  const BarImage bar = PaintBar(many, 640, 480);
  EXPECT_LE(bar.size.h, 480 / 3);
  EXPECT_GE(bar.size.h, 16);
}

TEST(LayOutBelowBarTest, ThePictureKeepsItsShapeBelowTheBar) {
  struct Case {
    Size output;
    int bar;
  };
  const Case cases[] = {{{960, 720}, 40}, {{1920, 1080}, 72}, {{640, 480}, 24}, {{800, 1000}, 40}};
  for (const Case& c : cases) {
    const Layout layout = LayOutBelowBar({320, 200}, c.output, {true, false}, c.bar);
    // The reference is the plain layout in a window shorter by the bar, 960x680 for the first
    // case; the result must equal it moved down by c.bar.
    const Layout alone = LayOut({320, 200}, {c.output.w, c.output.h - c.bar}, {true, false});
    EXPECT_GE(layout.dest.y, c.bar) << c.output.w << "x" << c.output.h;
    EXPECT_LE(layout.dest.y + layout.dest.h, c.output.h);
    EXPECT_EQ(layout.dest.w, alone.dest.w);
    EXPECT_EQ(layout.dest.h, alone.dest.h);
    EXPECT_EQ(layout.dest.y, alone.dest.y + c.bar);
  }
  // Without a bar the picture has the whole window.
  EXPECT_EQ(LayOutBelowBar({320, 200}, {960, 720}, {true, false}, 0),
            LayOut({320, 200}, {960, 720}, {true, false}));
}

}  // namespace
}  // namespace window

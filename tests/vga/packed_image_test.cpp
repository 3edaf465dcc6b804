/*
 * Packs screen rectangles into a run-length stream with PackImage and draws streams and raw blocks
 * back, comparing video memory byte by byte. In the stream a count of 01h to 7Fh is followed by
 * that many pixels, a byte from 80h to FFh skips 256 minus its value, and 00h ends a row. The
 * parameterised test pins down the stream for single rows, and the other tests cover drawing,
 * saving and clipping. Screen positions are linear offsets, y * 320 + x, so a row of an image may
 * run on into the next screen row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "tests/vga/vga_fixture.h"
#include "vga/packed_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A row description: runs of opaque pixels ('o', colours counting up from 1) and transparent
// ones ('t'), e.g. {{'t', 3}, {'o', 2}}.
struct PixelRun {
  char kind;
  int length;
};

// One row to pack and the stream it must give; the name becomes the test's suffix, so it may hold
// letters and digits only.
struct PackCase {
  std::string name;
  std::vector<PixelRun> row;
  Bytes expected;  // with every literal pixel written as the value 1, 2, 3... as laid out
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// n pixel bytes counting up from first (wrapping past FEh back to 1: never FFh, never 0).
Bytes Pixels(int first, int n) {
  Bytes pixels;
  // Taking 1 off before the modulo and adding it after keeps the range at 1 to 254: a sum of 254
  // stays 254, and 255 becomes 1.
  for (int i = 0; i < n; ++i) pixels.push_back(static_cast<uint8_t>((first + i - 1) % 254 + 1));
  return pixels;
}

class PackImageTest : public VgaTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PackImageTest, PacksOneRowToTheExpectedStream) {
  const PackCase& c = GetParam();
  // The surroundings are opaque 55h, so reading past either end of the row would add pixels to the
  // stream.
  FillVideoMemory(0x55, 0x55);
  int x = 0;
  int colour = 1;
  for (const PixelRun& run : c.row) {
    for (int i = 0; i < run.length; ++i, ++x) {
      // The colour advances on opaque pixels only, so the numbering carries on across a gap: in
      // Opaque127GapOpaque the pixel after the gap is 128.
      pixel(x, 10) = run.kind == 't' ? kTransparent : Pixels(colour++, 1)[0];
    }
  }
  const pc::Far dest = Alloc(64);
  // Corners are inclusive. After the loops x is one past the last pixel, so x - 1 is the right
  // edge, and row 10 is both top and bottom.
  const uint16_t length = PackImage(0, 10, static_cast<uint16_t>(x - 1), 10, dest);
  EXPECT_EQ(Peek(dest, length), c.expected);
}

// Runs split at their largest count: 128 opaque pixels give 7Fh with 127 pixels, then 01h with
// one. Skips split at 128, so 129 becomes 80h, FFh. At the end of a row only full skips of 128 are
// written and the remainder is dropped: 255 transparent pixels leave a single 80h, 256 leave two,
// and 127 leave just the row end.
INSTANTIATE_TEST_SUITE_P(
    Rows, PackImageTest,
    ::testing::Values(
        PackCase{"Transparent127", {{'t', 127}}, {0x00}},
        PackCase{"Transparent128", {{'t', 128}}, {0x80, 0x00}},
        PackCase{"Transparent255", {{'t', 255}}, {0x80, 0x00}},
        PackCase{"Transparent256", {{'t', 256}}, {0x80, 0x80, 0x00}},
        PackCase{"Opaque127", {{'o', 127}}, Concat({{0x7F}, Pixels(1, 127), {0x00}})},
        PackCase{"Opaque128",
                 {{'o', 128}},
                 Concat({{0x7F}, Pixels(1, 127), {0x01}, Pixels(128, 1), {0x00}})},
        PackCase{"Opaque254",
                 {{'o', 254}},
                 Concat({{0x7F}, Pixels(1, 127), {0x7F}, Pixels(128, 127), {0x00}})},
        PackCase{"Opaque127GapOpaque",
                 {{'o', 127}, {'t', 1}, {'o', 1}},
                 Concat({{0x7F}, Pixels(1, 127), {0xFF, 0x01}, Pixels(128, 1), {0x00}})},
        PackCase{
            "SkipThenLiteral", {{'t', 3}, {'o', 2}}, Concat({{0xFD, 0x02}, Pixels(1, 2), {0x00}})},
        PackCase{"TrailingTransparentDropped",
                 {{'o', 2}, {'t', 5}},
                 Concat({{0x02}, Pixels(1, 2), {0x00}})},
        PackCase{"TrailingTransparent130KeepsFullSkip",
                 {{'o', 1}, {'t', 130}},
                 Concat({{0x01}, Pixels(1, 1), {0x80, 0x00}})},
        PackCase{"Skip128ThenOpaque",
                 {{'t', 128}, {'o', 1}},
                 Concat({{0x80, 0x01}, Pixels(1, 1), {0x00}})},
        PackCase{"Skip129ThenOpaque",
                 {{'t', 129}, {'o', 1}},
                 Concat({{0x80, 0xFF, 0x01}, Pixels(1, 1), {0x00}})},
        PackCase{"Alternating",
                 {{'o', 1}, {'t', 1}, {'o', 1}, {'t', 1}, {'o', 1}},
                 Concat({{0x01},
                         Pixels(1, 1),
                         {0xFF, 0x01},
                         Pixels(2, 1),
                         {0xFF, 0x01},
                         Pixels(3, 1),
                         {0x00}})}),
    [](const ::testing::TestParamInfo<PackCase>& info) { return info.param.name; });

class BlitterTest : public VgaTest {};

// A full row costs a count, eight pixels and an end byte, so eight rows take 8 * 10 = 80 bytes and
// row y starts at byte y * 10.
TEST_F(BlitterTest, OpaqueSquarePacksToEightyBytesAndColourZeroIsAPixel) {
  FillVideoMemory(0xFF, 0xFF);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) pixel(40 + x, 20 + y) = static_cast<uint8_t>(y * 8 + x);
  }
  const pc::Far dest = Alloc(8);
  ASSERT_EQ(PackImage(40, 20, 47, 27, dest), 80);
  const Bytes packed = Peek(dest, 80);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(packed[y * 10], 0x08);
    EXPECT_EQ(packed[y * 10 + 1], y * 8) << "row " << y;  // pixel 00h of row 0 is stored
    EXPECT_EQ(packed[y * 10 + 9], 0x00);
  }
}

// A right edge left of the left one, or a bottom above the top, gives length 0. The byte ABh at
// the destination must survive, so not even a row end may be written.
TEST_F(BlitterTest, InvertedCornersWriteNothing) {
  const pc::Far dest = Alloc(1);
  Poke(dest, {0xAB});
  EXPECT_EQ(PackImage(10, 10, 9, 10, dest), 0);
  EXPECT_EQ(PackImage(10, 10, 10, 9, dest), 0);
  EXPECT_EQ(Peek(dest, 1), Bytes{0xAB});
}

TEST_F(BlitterTest, PackedImageDrawsItsOpaquePixelsAnywhereAndKeepsTheRest) {
  // A 12 x 3 sprite with holes, packed at one place and drawn at another over a background.
  FillVideoMemory(0xFF, 0x00);
  Bytes source(36);
  // Values that are not holes equal their index, so a pixel drawn in the wrong place cannot match
  // by chance. Index 0 is a hole because 0 % 5 is 0.
  for (int i = 0; i < 36; ++i) source[i] = (i % 5 == 0 || i % 7 == 3) ? kTransparent : i;
  for (int i = 0; i < 36; ++i) pixel(i % 12, i / 12) = source[i];
  const pc::Far image = Alloc(8);
  PackImage(0, 0, 11, 2, image);

  // Repainting wipes the source picture, so what appears below can only come from the packed
  // stream.
  FillVideoMemory(0x42, 0x00);
  // The stream carries no size: the caller gives the row count, and the end bytes mark where each
  // row stops.
  DrawPackedImage(100 * 320 + 150, image, 3);
  // The checked area is wider than the sprite by one row above and below and two columns on each
  // side, to catch stray writes.
  for (int y = 99; y <= 103; ++y) {
    for (int x = 148; x < 164; ++x) {
      const bool inside = y >= 100 && y < 103 && x >= 150 && x < 162;
      const uint8_t want = inside ? source[(y - 100) * 12 + x - 150] : kTransparent;
      EXPECT_EQ(pixel(x, y), want == kTransparent ? 0x42 : want) << x << "," << y;
    }
  }
}

// Offset 10 * 320 + 318 is 3518, so the third and fourth pixels land on 3520 and 3521, the first
// two columns of row 11.
TEST_F(BlitterTest, PackedRowPastTheRightEdgeContinuesOnTheNextRow) {
  const pc::Far image = Alloc(1);
  Poke(image, {0x04, 1, 2, 3, 4, 0x00});
  FillVideoMemory(0, 0);
  DrawPackedImage(10 * 320 + 318, image, 1);
  EXPECT_EQ(pixel(318, 10), 1);
  EXPECT_EQ(pixel(319, 10), 2);
  EXPECT_EQ(pixel(0, 11), 3);
  EXPECT_EQ(pixel(1, 11), 4);
}

TEST_F(BlitterTest, PackedImageBelowTheScreenIsClippedWithoutWrapping) {
  // Eight rows of eight opaque pixels drawn from row 196 and from 16-bit offsets near the top
  // of the segment: only the rows that are on screen are drawn.
  const pc::Far image = Alloc(8);
  Bytes stream;
  for (int y = 0; y < 8; ++y) stream.insert(stream.end(), {0x08, 9, 9, 9, 9, 9, 9, 9, 9, 0x00});
  Poke(image, stream);
  // From row 196 four rows fit, giving 32 pixels. From 63996 only the four pixels up to 63999 fit.
  // Offset 64100 starts below the screen. At FFFCh a 16-bit sum would wrap after four pixels and
  // draw at the top of the screen, which the count of 0 rules out.
  for (uint16_t offset : {uint16_t{196 * 320 + 100}, uint16_t{199 * 320 + 316},
                          uint16_t{64000 + 100}, uint16_t{0xFFFC}}) {
    FillVideoMemory(0, 0x77);
    DrawPackedImage(offset, image, 8);
    int drawn = 0;
    for (int i = 0; i < 64000; ++i) drawn += screen()[i] == 9;
    const int expected = offset < 64000 ? (offset == 196 * 320 + 100 ? 32 : 4) : 0;
    EXPECT_EQ(drawn, expected) << "offset " << offset;
    EXPECT_TRUE(BeyondScreenIs(0x77)) << "offset " << offset;
  }
}

// Raw images hold width * height bytes row after row with no gaps. Saving the drawn rectangle must
// therefore give back the same 20 bytes, while columns 29 and 35 beside it keep the fill value.
TEST_F(BlitterTest, RawImageRoundTripsAndSkipsTheRestOfEachRow) {
  FillVideoMemory(0x11, 0x22);
  const pc::Far image = Alloc(4);
  Bytes raw(5 * 4);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(0x80 + i);
  Poke(image, raw);
  DrawRawImage(50 * 320 + 30, image, 5, 4);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(pixel(29, 50 + y), 0x11);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pixel(30 + x, 50 + y), raw[y * 5 + x]);
    EXPECT_EQ(pixel(35, 50 + y), 0x11);
  }
  const pc::Far saved = Alloc(4);
  SaveScreenRect(50 * 320 + 30, saved, 5, 4);
  EXPECT_EQ(Peek(saved, raw.size()), raw);
}

TEST_F(BlitterTest, RawBlittersClipAtTheBottomOfTheScreen) {
  // A 10 x 6 block from row 197: three rows are on screen.
  const pc::Far image = Alloc(4);
  Poke(image, Bytes(60, 0x5A));
  FillVideoMemory(0, 0x33);
  DrawRawImage(197 * 320 + 315, image, 10, 6);
  int drawn = 0;
  for (int i = 0; i < 64000; ++i) drawn += screen()[i] == 0x5A;
  EXPECT_EQ(drawn, 10 + 10 + 5);  // the last row's five bytes past x = 319 fall off the end
  EXPECT_TRUE(BeyondScreenIs(0x33));

  const pc::Far buffer = Alloc(4);
  // EEh marks buffer bytes that the save leaves alone, and 01h marks bytes that came from the
  // screen.
  Poke(buffer, Bytes(60, 0xEE));
  FillVideoMemory(0x01, 0x33);
  SaveScreenRect(197 * 320 + 315, buffer, 10, 6);
  const Bytes saved = Peek(buffer, 60);
  // Rows 197 and 198 supply ten bytes each and row 199 the five from x = 315 to 319, hence 25.
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 25), Bytes(25, 0x01));
  EXPECT_EQ(Bytes(saved.begin() + 25, saved.end()), Bytes(35, 0xEE));  // not on screen: untouched
}

}  // namespace

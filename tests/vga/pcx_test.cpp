/*
 * Builds PCX files in memory, stores them where the emulated program finds them, and checks what
 * LoadPcx leaves on the screen and in the data segment's palette. The loader returns 0 on success
 * and FFh on failure. Pixels go straight to video memory from offset 0, while the palette is only
 * converted to 6-bit levels and not sent to the DAC. Large files and a lack of memory must give
 * the same picture by the slower reading path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/pc.h"
#include "platform/vga.h"
#include "startup/data_segment.h"
#include "tests/vga/vga_fixture.h"
#include "tools/pcx/pcx_writer.h"
#include "vga/pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A PCX file as the loader reads it: a header it skips, the encoded bytes, the marker and the
// 768 palette bytes.
Bytes PcxFile(const Bytes& encoded, uint8_t palette_byte = 0x80) {
  // The whole file starts out as palette_byte and the other parts are written over it, which
  // leaves exactly the last 768 bytes as the palette. With no encoded data the size is 128 + 1 +
  // 768 = 897.
  Bytes file(128 + encoded.size() + 1 + 768, palette_byte);
  std::fill_n(file.begin(), 128, 0xEE);
  std::copy(encoded.begin(), encoded.end(), file.begin() + 128);
  file[128 + encoded.size()] = 0x0C;
  return file;
}

class LoadPcxTest : public VgaTest {
 protected:
  // Writes the same file again on each call, so one test can load several pictures in turn.
  uint8_t Load(const Bytes& file) {
    program_.WriteFile("PIC.PCX", file);
    return LoadPcx(name_);
  }
  const pc::Far name_ = Text("pic.pcx");  // DOS names ignore case
  uint8_t* palette() { return Data().vga.Palette; }
};

struct RunCase {
  const char* name;
  Bytes encoded;
  Bytes pixels;  // the screen from offset 0
};

class PcxRunTest : public LoadPcxTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PcxRunTest, DecodesRunsFromScreenOffsetZero) {
  const RunCase& c = GetParam();
  FillVideoMemory(0x11, 0x11);
  ASSERT_EQ(Load(PcxFile(c.encoded)), 0);
  EXPECT_EQ(Bytes(screen(), screen() + c.pixels.size()), c.pixels);
  // The next pixel must still have the fill value, which catches a run that is one too long.
  EXPECT_EQ(screen()[c.pixels.size()], 0x11) << "a pixel too many";
}

Bytes Repeat(uint8_t value, int n) {
  return Bytes(static_cast<size_t>(n), value);
}

// A byte above C0h repeats the next byte, its value minus C0h times, so FFh gives 63 pixels. C0h
// itself is a plain pixel. The byte after a count is taken as a colour even when it looks like a
// count: C3h, C5h gives three pixels of C5h. A count with no byte after it draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Runs, PcxRunTest,
    ::testing::Values(RunCase{"LiteralBytes", {0x00, 0x05, 0xBF}, {0x00, 0x05, 0xBF}},
                      RunCase{"C0IsOnePixel", {0xC0, 0x07}, {0xC0, 0x07}},
                      RunCase{"C1WritesOnce", {0xC1, 0xFE, 0x03}, {0xFE, 0x03}},
                      RunCase{"FFWrites63", {0xFF, 0x21}, Repeat(0x21, 63)},
                      RunCase{"RunOfRunByte", {0xC3, 0xC5}, {0xC5, 0xC5, 0xC5}},
                      RunCase{"RunByteLastIsDropped", {0x01, 0x02, 0xC4}, {0x01, 0x02}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST_F(LoadPcxTest, PaletteIsShiftedToSixBitsAndNotUploaded) {
  Bytes file = PcxFile({0x01});
  for (int i = 0; i < 768; ++i) file[file.size() - 768 + i] = static_cast<uint8_t>(i);
  const std::array<uint8_t, 768> dac_before = program_.machine().vga().dac();
  ASSERT_EQ(Load(file), 0);
  // The file bytes wrap at 256, hence the mask. Dropping two bits turns 255 into 63 and 3 into 0.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(palette()[i], (i & 0xFF) >> 2) << "byte " << i;
  EXPECT_EQ(palette()[255], 0x3F);
  EXPECT_EQ(palette()[3], 0x00);
  EXPECT_EQ(program_.machine().vga().dac(), dac_before);
}

TEST_F(LoadPcxTest, FileOf897BytesDrawsNothingAndLoadsThePalette) {
  FillVideoMemory(0x11, 0x11);
  ASSERT_EQ(Load(PcxFile({}, 0xFC)), 0);
  EXPECT_EQ(screen()[0], 0x11);
  EXPECT_EQ(palette()[767], 0x3F);
}

TEST_F(LoadPcxTest, MissingOrTooShortFileChangesNothing) {
  FillVideoMemory(0x11, 0x11);
  // 2Ah is a valid level that none of these calls may change, so a partial palette load would
  // show.
  std::memset(palette(), 0x2A, 768);
  EXPECT_EQ(LoadPcx(Text("NONE.PCX")), 0xFF);
  Bytes short_file = PcxFile({});
  short_file.pop_back();  // 896 bytes: no room for header, marker and palette
  EXPECT_EQ(Load(short_file), 0xFF);
  EXPECT_EQ(Load({}), 0xFF);
  EXPECT_EQ(screen()[0], 0x11);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(palette()[i], 0x2A);
  // The file was closed: it can be opened again (handles are few).
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Load(short_file), 0xFF);
}

TEST_F(LoadPcxTest, DataBeyondTheScreenIsDroppedAndThePaletteStillLoads) {
  // 1,100 runs of 63: 69,300 pixels, 5,300 more than the screen holds.
  Bytes encoded;
  for (int i = 0; i < 1100; ++i) encoded.insert(encoded.end(), {0xFF, static_cast<uint8_t>(i)});
  FillVideoMemory(0x11, 0x99);
  ASSERT_EQ(Load(PcxFile(encoded, 0x40)), 0);
  // Run 63999 / 63 = 1015 covers the last pixel, and its colour is 1015 mod 256 = F7h.
  EXPECT_EQ(screen()[63999], static_cast<uint8_t>(63999 / 63));
  EXPECT_TRUE(BeyondScreenIs(0x99));
  EXPECT_EQ(palette()[0], 0x10);
}

// Every pixel of a full picture as a run of one (C1h v): 128,000 encoded bytes, which only the
// byte-by-byte path reads.
Bytes WorstCaseEncoding(Bytes& pixels) {
  pixels.resize(64000);
  Bytes encoded;
  for (int i = 0; i < 64000; ++i) {
    // The colours run from C0h to FFh. Writing C1h before each of them makes two bytes per pixel,
    // which takes the data well beyond 65,535 bytes.
    pixels[i] = static_cast<uint8_t>(0xC0 + i % 64);
    encoded.insert(encoded.end(), {0xC1, pixels[i]});
  }
  return encoded;
}

TEST_F(LoadPcxTest, EncodedDataOf64KiBOrMoreIsReadByteByByte) {
  Bytes pixels;
  const Bytes encoded = WorstCaseEncoding(pixels);
  ASSERT_EQ(Load(PcxFile(encoded, 0x84)), 0);
  EXPECT_EQ(Bytes(screen(), screen() + 64000), pixels);
  EXPECT_EQ(palette()[100], 0x21);
}

TEST_F(LoadPcxTest, WithoutMemoryForABufferTheByteByBytePathGivesTheSamePicture) {
  Bytes encoded;
  Bytes pixels;
  for (int i = 0; i < 5000; ++i) {
    const auto v = static_cast<uint8_t>(i * 7);
    // Only values above C0h need a count of one before them; C0h stands alone, as the loader reads
    // it as a pixel.
    if (v > 0xC0) encoded.push_back(0xC1);
    encoded.push_back(v);
    pixels.push_back(v);
  }
  // The argument is the number of 16-byte paragraphs that would hold the encoded data, so a buffer
  // for it cannot be had.
  ExhaustMemory(static_cast<uint16_t>(encoded.size() / 16 + 1));
  ASSERT_EQ(Load(PcxFile(encoded, 0x84)), 0);
  EXPECT_EQ(Bytes(screen(), screen() + pixels.size()), pixels);
  EXPECT_EQ(palette()[767], 0x21);
}

TEST_F(LoadPcxTest, PictureFromTheWriterDecodesToItsPixelsAndPalette) {
  std::vector<uint8_t> pixels(64000);
  // The colour changes every five columns and reaches C0h to FFh in the last eight rows, so the
  // picture mixes short runs with colours that need a count.
  for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>((i / 320) ^ (i % 320 / 5));
  std::array<uint8_t, 768> rgb{};
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(255 - i);
  ASSERT_EQ(Load(pcx::Write(320, 200, pixels, rgb)), 0);
  EXPECT_EQ(Bytes(screen(), screen() + 64000), pixels);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(palette()[i], rgb[i] >> 2);
}

}  // namespace

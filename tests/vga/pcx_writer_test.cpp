/*
 * Checks the output of pcx::Write byte by byte with a small decoder of its own, so that an error
 * shared with the loader cannot hide. The file is a 128-byte header, the encoded lines, the marker
 * 0Ch and 768 palette bytes. DecodeLines reports where the lines end, and the position of the
 * marker and palette is checked from there.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "tools/pcx/pcx_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Header words are stored low byte first.
int Word(const Bytes& file, size_t at) {
  return file[at] | file[at + 1] << 8;
}

// Decodes the run-length data line by line, failing the test when a run crosses a line's end
// or a byte of C0h or above stands as a literal. Returns the decoded lines' bytes.
Bytes DecodeLines(const Bytes& file, int bytes_per_line, int height, size_t& end) {
  Bytes decoded;
  size_t at = 128;
  for (int y = 0; y < height; ++y) {
    int left = bytes_per_line;
    while (left > 0) {
      // The checked access throws at the end of the file, so data that is too short fails the test
      // instead of reading past the vector.
      const uint8_t b = file.at(at++);
      int count = 1;
      if (b >= 0xC0) {
        count = b - 0xC0;
        EXPECT_GE(count, 1) << "empty run at line " << y;
        const uint8_t value = file.at(at++);
        EXPECT_LE(count, left) << "run crosses the end of line " << y;
        decoded.insert(decoded.end(), static_cast<size_t>(count), value);
      } else {
        decoded.push_back(b);
      }
      // A run that is too long makes this negative, which still ends the line after the failure
      // has been reported.
      left -= count;
    }
  }
  end = at;
  return decoded;
}

TEST(PcxWriterTest, HeaderRunsAndPaletteFollowTheFormat) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{320, 200}, Size{7, 3}, Size{1, 1}, Size{130, 2}}) {
    Bytes pixels(static_cast<size_t>(size.width) * size.height);
    // The pattern repeats every 50 pixels, so at width 320 the run from 300 to 339 crosses the
    // first line end and the writer has to split it.
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Long runs across line ends, and bytes of C0h and above alone and in runs.
      pixels[i] = i % 50 < 40 ? 0x10 : static_cast<uint8_t>(0xBE + i % 3);
    }
    std::array<uint8_t, 768> rgb{};
    for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(i * 5);
    const Bytes file = pcx::Write(size.width, size.height, pixels, rgb);

    EXPECT_EQ(file[0], 0x0A);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(Word(file, 4), 0);
    EXPECT_EQ(Word(file, 6), 0);
    EXPECT_EQ(Word(file, 8), size.width - 1);
    EXPECT_EQ(Word(file, 10), size.height - 1);
    EXPECT_EQ(file[65], 1);
    const int bytes_per_line = Word(file, 66);
    // Widths 7 and 1 are padded to 8 and 2, while 320 and 130 stay as they are.
    EXPECT_EQ(bytes_per_line, (size.width + 1) / 2 * 2) << "lines hold an even number of bytes";

    size_t end = 0;
    const Bytes decoded = DecodeLines(file, bytes_per_line, size.height, end);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        // Only the picture's own columns are compared; the padding byte may hold any value.
        ASSERT_EQ(decoded[y * bytes_per_line + x], pixels[y * size.width + x]) << x << "," << y;
      }
    }
    // The exact size shows that nothing stands between the lines, the marker and the palette, or
    // after them.
    ASSERT_EQ(file.size(), end + 1 + 768);
    EXPECT_EQ(file[end], 0x0C);
    EXPECT_EQ(Bytes(file.begin() + end + 1, file.end()), Bytes(rgb.begin(), rgb.end()));
  }
}

TEST(PcxWriterTest, RejectsPixelsThatDoNotMatchTheSize) {
  const std::array<uint8_t, 768> rgb{};
  EXPECT_THROW(pcx::Write(4, 4, Bytes(15), rgb), std::invalid_argument);
  // Here the empty pixel list does match 0 * 4, so it is the zero width itself that must be
  // refused.
  EXPECT_THROW(pcx::Write(0, 4, Bytes{}, rgb), std::invalid_argument);
}

}  // namespace

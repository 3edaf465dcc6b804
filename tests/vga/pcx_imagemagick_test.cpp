// The PCX writer and LoadPcx checked against ImageMagick, an image tool written elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "startup/data_segment.h"
#include "tests/vga/vga_fixture.h"
#include "tools/pcx/pcx_writer.h"
#include "vga/pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both tools must start and exit with 0. Their output is thrown away so it does not clutter the
// test log.
bool HaveImageMagick() {
  return std::system("convert -version >/dev/null 2>&1") == 0 &&
         std::system("identify -version >/dev/null 2>&1") == 0;
}

// Returns what the command prints on standard output. A command that cannot be started gives an
// empty string and the exit status is dropped, so callers check the text or the file produced.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// A file that cannot be opened gives an empty vector, which the size check in the caller then
// reports.
Bytes ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class PcxImageMagickTest : public VgaTest {
 protected:
  // Skipping in SetUp keeps the test body from running, so a host without the tools reports a skip
  // and not a failure.
  void SetUp() override {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
  }
  std::string Path(const std::string& name) { return (program_.data_dir() / name).string(); }
};

// A picture with long runs, bytes of C0h and above, and runs that would cross line ends.
Bytes TestPixels(int width, int height) {
  // Columns 0 to 99 hold the row number, so rows from 192 on have long runs of C0h and above.
  // Further right the value grows by 3 per pixel, which leaves no runs.
  Bytes pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[y * width + x] =
          x < 100 ? static_cast<uint8_t>(y) : static_cast<uint8_t>((x * 3 + y) % 256);
    }
  }
  return pixels;
}

// Distinct colours, so that ImageMagick cannot merge palette entries; multiples of 4 survive
// the loader's shift to 6-bit levels.
std::array<uint8_t, 768> TestPalette() {
  // Red and blue encode the low six bits of the index and green the top two, so no two entries
  // agree. Index 200 gives red 32, green 196 and blue 220.
  std::array<uint8_t, 768> rgb{};
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = static_cast<uint8_t>((i & 0x3F) * 4);
    rgb[3 * i + 1] = static_cast<uint8_t>((i >> 6) * 64 + 4);
    rgb[3 * i + 2] = static_cast<uint8_t>(252 - (i & 0x3F) * 4);
  }
  return rgb;
}

TEST_F(PcxImageMagickTest, ImageMagickReadsWhatTheWriterWrites) {
  // The odd width of 7 covers lines that need a padding byte.
  for (auto [width, height] : {std::pair{320, 200}, std::pair{7, 3}}) {
    const Bytes pixels = TestPixels(width, height);
    const std::array<uint8_t, 768> rgb = TestPalette();
    program_.WriteFile("OUT.PCX", pcx::Write(width, height, pixels, rgb));

    // The format string ends right after %r, so the trailing space in the expected text is part of
    // what %r prints.
    EXPECT_EQ(Shell("identify -format '%m %w %h %r' " + Path("OUT.PCX")),
              "PCX " + std::to_string(width) + " " + std::to_string(height) + " PseudoClass sRGB ");
    // Raw output has no header, just three bytes per pixel, so the file size alone shows whether
    // the dimensions were understood.
    Shell("convert " + Path("OUT.PCX") + " -depth 8 rgb:" + Path("out.rgb"));
    const Bytes decoded = ReadHostFile(Path("out.rgb"));
    ASSERT_EQ(decoded.size(), pixels.size() * 3) << width << "x" << height;
    for (size_t i = 0; i < pixels.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(decoded[3 * i + c], rgb[3 * pixels[i] + c]) << "pixel " << i;
      }
    }
  }
}

TEST_F(PcxImageMagickTest, LoadPcxDecodesWhatImageMagickWrites) {
  // ImageMagick makes the PCX from a raw RGB picture; LoadPcx must show the same colours.
  const Bytes pixels = TestPixels(320, 200);
  const std::array<uint8_t, 768> rgb = TestPalette();
  Bytes raw;
  for (uint8_t p : pixels) raw.insert(raw.end(), {rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]});
  program_.WriteFile("in.rgb", raw);
  // The palette type asks for an indexed picture, and the PCX: prefix selects the format
  // regardless of the file name.
  Shell("convert -size 320x200 -depth 8 rgb:" + Path("in.rgb") +
        " -type Palette PCX:" + Path("IM.PCX"));
  ASSERT_TRUE(std::filesystem::exists(Path("IM.PCX")));

  ASSERT_EQ(LoadPcx(Text("IM.PCX")), 0);
  const uint8_t* palette = Data().vga.Palette;
  // The tool may number the colours differently, so each pixel is looked up in the loaded palette
  // and compared as a colour, not as an index.
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t index = screen()[i];
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(palette[3 * index + c], rgb[3 * pixels[i] + c] >> 2) << "pixel " << i;
    }
  }
}

}  // namespace

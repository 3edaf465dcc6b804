#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "host/png_writer.h"
#include "host/wav_writer.h"
#include "tests/host/host_fixture.h"
#include "tests/host/png_reader.h"

namespace {

using WritersTest = HostTest;

// Neighbouring pixels differ by 4 or 5 (0, 4, 8, 13, ...) and at width 320 the second row starts
// with 1417 mod 256 = 137, so shifted or swapped rows do not compare equal. The DAC levels stay
// within 0 to 63; entry 21 is 63, 0, 1, which shows up exchanged colour channels.
pc::Frame TestFrame(int width, int height) {
  pc::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] = static_cast<uint8_t>(i * 31 / 7);
  for (int i = 0; i < 768; ++i) frame.dac[i] = static_cast<uint8_t>(i % 64);
  return frame;
}

// A PNG at file's place, held as the launcher holds its outputs' places.
bool WritePngAt(const std::string& file, const pc::Frame& frame, std::string& error) {
  const std::optional<host::OutputPlace> place = host::OutputPlace::Hold(file, error);
  return place && host::WritePng(*place, frame, error);
}

TEST_F(WritersTest, PngIsIndexedWithTheDacScaledToEightBits) {
  for (const auto& [width, height] : {std::pair{320, 200}, std::pair{640, 400}}) {
    const pc::Frame frame = TestFrame(width, height);
    std::string error;
    ASSERT_TRUE(WritePngAt(Path("f.png"), frame, error)) << error;
    const IndexedPng png = ReadIndexedPng(Path("f.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.pixels, frame.pixels);
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(png.palette[i].red, host::DacTo8Bit(frame.dac[i * 3]));
      EXPECT_EQ(png.palette[i].green, host::DacTo8Bit(frame.dac[i * 3 + 1]));
      EXPECT_EQ(png.palette[i].blue, host::DacTo8Bit(frame.dac[i * 3 + 2]));
    }
  }
}

// Level 32 gives 130, which is 4 * 32 plus its two top bits, 2. Times four alone would end at 252
// for level 63 and never reach full brightness.
TEST(DacScaleTest, SixBitLevelsSpanTheEightBitRange) {
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0},    {1, 4},    {31, 125},
                                               {32, 130}, {62, 251}, {63, 255}};
  for (const auto& [level, wanted] : cases) EXPECT_EQ(host::DacTo8Bit(level), wanted) << +level;
}

TEST_F(WritersTest, PngFailuresAreReported) {
  std::string error;
  EXPECT_FALSE(WritePngAt(Path("missing-dir/f.png"), TestFrame(320, 200), error));
  EXPECT_FALSE(error.empty());
  pc::Frame broken = TestFrame(320, 200);
  broken.pixels.resize(100);
  error.clear();
  EXPECT_FALSE(WritePngAt(Path("broken.png"), broken, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(WritersTest, WavFileStreamsItsSamplesAndMakesItsHeaderRightOnClose) {
  std::string error;
  host::WavFile wav;
  ASSERT_TRUE(wav.Open(Path("s.wav"), 45455, error)) << error;
  wav.Append(std::vector<uint8_t>{0x80, 0xFF}, 45455);
  wav.Append(std::vector<uint8_t>{0x00}, 45455);
  ASSERT_TRUE(wav.Close(error)) << error;
  const std::string expected =
      std::string("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24) +
      std::string("\x8F\xB1\0\0\x8F\xB1\0\0\x01\0\x08\0data\x03\0\0\0", 20) +
      std::string("\x80\xFF\0\0", 4);  // the samples, then the pad byte of an odd chunk
  EXPECT_EQ(Read(Path("s.wav")), expected);

  // An even count has no pad byte; none at all is a bare header.
  ASSERT_TRUE(wav.Open(Path("even.wav"), 45455, error));
  wav.Append(std::vector<uint8_t>{1, 2}, 45455);
  ASSERT_TRUE(wav.Close(error));
  EXPECT_EQ(Read(Path("even.wav")).substr(4, 4), std::string("\x26\0\0\0", 4));
  EXPECT_EQ(Read(Path("even.wav")).size(), 46u);
  ASSERT_TRUE(wav.Open(Path("empty.wav"), 45455, error));
  ASSERT_TRUE(wav.Close(error));
  EXPECT_EQ(Read(Path("empty.wav")).size(), 44u);
}

// The header's rate and byte rate (one byte a sample), little-endian at offsets 24 and 28.
uint32_t HeaderField(const std::string& wav, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(wav.at(at + i))} << (8 * i);
  return value;
}

TEST_F(WritersTest, AWavFileNamesTheRateOfItsFirstSamples) {
  const struct Case {
    const char* name;
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> appends;  // samples, their rate
    uint32_t rate_hz;
    std::vector<uint8_t> samples;
  } cases[] = {
      {"none: the rate it was opened with", {}, 45455, {}},
      {"an empty block fixes no rate", {{{}, 8000}, {{7}, 22222}}, 22222, {7}},
      {"the card's own rate", {{{1, 2}, 22222}, {{3}, 22222}}, 22222, {1, 2, 3}},
      // The program changed its time constant: the bytes go on as played, at the first rate.
      {"a later rate changes nothing", {{{1}, 11111}, {{2, 3}, 45455}}, 11111, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    host::WavFile wav;
    ASSERT_TRUE(wav.Open(Path("rate.wav"), 45455, error)) << error;
    for (const auto& [samples, rate_hz] : c.appends) wav.Append(samples, rate_hz);
    ASSERT_TRUE(wav.Close(error)) << error;
    const std::string file = Read(Path("rate.wav"));
    EXPECT_EQ(HeaderField(file, 24), c.rate_hz);
    EXPECT_EQ(HeaderField(file, 28), c.rate_hz);
    ASSERT_EQ(HeaderField(file, 40), c.samples.size());
    EXPECT_EQ(file.substr(44, c.samples.size()), std::string(c.samples.begin(), c.samples.end()));
  }
}

TEST_F(WritersTest, OutputsReportWhatCouldNotBeWritten) {
  std::string error;
  host::WavFile wav;
  EXPECT_FALSE(wav.Open(Path("missing-dir/s.wav"), 45455, error));
  EXPECT_FALSE(error.empty());
  // /dev/full takes the open and refuses the bytes: the failure comes at the latest on close.
  if (std::filesystem::exists("/dev/full")) {
    error.clear();
    ASSERT_TRUE(wav.Open("/dev/full", 45455, error)) << error;
    wav.Append(std::vector<uint8_t>(100'000, 0x80), 45455);
    EXPECT_FALSE(wav.Close(error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
    host::OutputFile file;
    ASSERT_TRUE(file.Open("/dev/full", error));
    file.Write(std::vector<uint8_t>{'x'});
    EXPECT_FALSE(file.Close(error));
  }
}

}  // namespace

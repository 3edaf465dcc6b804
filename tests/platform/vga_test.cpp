/*
 * Checks the emulated VGA from two sides: through its ports, as a program sets the DAC and waits
 * for the retrace, and through Capture and Shows, which deal with the picture that video memory,
 * DAC and PEL mask make together. Picture tests call SetMode first, because it clears the memory,
 * loads the mode's palette and resets the mask. Polling the status port moves the machine's clock
 * on, which is why the busy waits here end. Expected retrace times are built from kFrameNs and
 * kRetraceNs, with the retrace as the tail of its frame.
 */
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/vga_palettes.h"
#include "platform/vga_text.h"
#include "tests/platform/device_fixture.h"

namespace {

using pc::Far;
using pc::Vga;

class VgaTest : public DeviceTest {
 protected:
  std::array<uint8_t, 3> ReadEntry(uint8_t index) {
    pc::Out8(0x3C7, index);
    // The elements of a braced list are evaluated left to right, so the three reads arrive as red,
    // green, blue; function arguments would give no such guarantee.
    return {pc::In8(0x3C9), pc::In8(0x3C9), pc::In8(0x3C9)};
  }
  // Polls the status register as a retrace wait does; returns the time the retrace began.
  int64_t WaitRetrace() {
    // Lets a retrace already under way pass first; without this loop a call made during one would
    // return at once instead of at the next start. The time returned may lie up to one poll step
    // after the true edge.
    while (pc::In8(0x3DA) & 0x08) {
    }
    while (!(pc::In8(0x3DA) & 0x08)) {
    }
    return machine().now_ns();
  }
};

TEST_F(VgaTest, DacWriteMovesOnAfterEachTripleAndKeepsSixBits) {
  pc::Out8(0x3C8, 254);
  // Bits 6 and 7 are dropped: 44h becomes 04h, FFh becomes 3Fh and 80h becomes 00h. The three
  // triples land in entries 254, 255 and 0, which leaves the index at 1.
  for (uint8_t v : {1, 2, 3, 0x44, 0xFF, 0x80, 7, 8, 9}) pc::Out8(0x3C9, v);
  EXPECT_EQ(ReadEntry(254), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(ReadEntry(255), (std::array<uint8_t, 3>{0x04, 0x3F, 0x00}));
  EXPECT_EQ(ReadEntry(0), (std::array<uint8_t, 3>{7, 8, 9}));  // the index wrapped
  EXPECT_EQ(pc::In8(0x3C8), 1);
}

TEST_F(VgaTest, DacReadMovesOnAfterEachTripleAndANewIndexRestartsTheTriple) {
  pc::Out8(0x3C8, 10);
  for (uint8_t v : {10, 11, 12, 20, 21, 22}) pc::Out8(0x3C9, v);
  pc::Out8(0x3C7, 10);
  std::vector<uint8_t> got;
  for (int i = 0; i < 6; ++i) got.push_back(pc::In8(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{10, 11, 12, 20, 21, 22}));
  // Port 3C7h reads back the DAC state: 3 after a read index was set, 0 after a write index.
  EXPECT_EQ(pc::In8(0x3C7), 3);
  pc::Out8(0x3C7, 10);
  // Leaves the triple of entry 10 after its red. The next index must start at red again, so 20 is
  // expected and not the green 21.
  pc::In8(0x3C9);
  pc::Out8(0x3C7, 11);
  EXPECT_EQ(pc::In8(0x3C9), 20);
  pc::Out8(0x3C8, 0);
  EXPECT_EQ(pc::In8(0x3C7), 0);
}

TEST_F(VgaTest, PelMaskReadsBackAndSelectsWhatTheFrameSees) {
  machine().vga().SetMode(0x13);
  // The mask is ANDed with the pixel value: 21h & 0Fh = 01h. Both entries get their own colours
  // below, so the result tells which one was used.
  pc::Out8(0x3C6, 0x0F);
  EXPECT_EQ(pc::In8(0x3C6), 0x0F);
  pc::Out8(0x3C8, 0x21);
  for (uint8_t v : {1, 2, 3}) pc::Out8(0x3C9, v);
  pc::Out8(0x3C8, 0x01);
  for (uint8_t v : {4, 5, 6}) pc::Out8(0x3C9, v);
  const pc::Frame frame = machine().vga().Capture();
  // Pixel 21h shows DAC entry 01h; the DAC itself is unchanged.
  EXPECT_EQ(frame.dac[0x21 * 3], 4);
  EXPECT_EQ(machine().vga().dac()[0x21 * 3], 1);
  machine().vga().SetMode(0x13);
  EXPECT_EQ(pc::In8(0x3C6), 0xFF);
}

TEST_F(VgaTest, RetraceComesAt70086HzAndLastsTwoLines) {
  RecordingHost host(machine());
  machine().SetHost(&host);
  std::vector<int64_t> starts, ends;
  for (int i = 0; i < 8; ++i) {
    starts.push_back(WaitRetrace());
    while (pc::In8(0x3DA) & 0x08) {
    }
    ends.push_back(machine().now_ns());
  }
  for (int i = 1; i < 8; ++i) {
    // One poll step of 1 us in a period of about 14,268 us shifts the rate by about 0.0049 Hz,
    // just inside the tolerance.
    const double hz = 1e9 / static_cast<double>(starts[i] - starts[i - 1]);
    EXPECT_NEAR(hz, 70.086, 0.005);
  }
  for (int i = 0; i < 8; ++i) {
    // Polled at 1 us steps: each edge is seen within a quantum of its time.
    EXPECT_NEAR(static_cast<double>(ends[i] - starts[i]), 2 * 31'778.0, 1000.0);
  }
  EXPECT_EQ(host.retraces, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(host.retrace_times_ns[i], (i + 1) * Vga::kFrameNs - Vga::kRetraceNs);
  }
  // The host hears of each end exactly at its edge, under the number of its retrace.
  ASSERT_EQ(host.retrace_ends.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(host.retrace_ends[i], std::make_pair(uint64_t(i + 1), (i + 1) * Vga::kFrameNs));
  }
}

TEST_F(VgaTest, StatusEdgesAreExact) {
  Vga& vga = machine().vga();
  // The retrace is a half-open span: its first nanosecond counts, while the frame's end already
  // belongs to the next frame.
  const int64_t start = Vga::kFrameNs - Vga::kRetraceNs;
  EXPECT_FALSE(vga.InRetrace(start - 1));
  EXPECT_TRUE(vga.InRetrace(start));
  EXPECT_TRUE(vga.InRetrace(Vga::kFrameNs - 1));
  EXPECT_FALSE(vga.InRetrace(Vga::kFrameNs));
}

TEST_F(VgaTest, WaitEnteredDuringARetraceReturnsAtTheNextOne) {
  // 10 us into a retrace of about 64 us, so the wait starts inside it and has to skip to the
  // second one.
  machine().Wait(Vga::kFrameNs - Vga::kRetraceNs + 10'000);
  ASSERT_TRUE(pc::In8(0x3DA) & 0x08);
  EXPECT_EQ(machine().vga().frame(), 1u);
  WaitRetrace();
  EXPECT_EQ(machine().vga().frame(), 2u);
  EXPECT_LT(machine().now_ns() - (2 * Vga::kFrameNs - Vga::kRetraceNs), 1000);
}

TEST_F(VgaTest, ModeSetClearsVideoMemoryAndLoadsTheModesPalette) {
  machine().memory().Data()[0xA0000 + 1234] = 9;
  pc::Out8(0x3C8, 1);
  pc::Out8(0x3C9, 63);
  machine().vga().SetMode(0x13);
  EXPECT_EQ(machine().memory().Data()[0xA0000 + 1234], 0);
  EXPECT_EQ(machine().vga().dac(), pc::Mode13hPalette());
  machine().vga().SetMode(0x03);
  // Text mode is cleared to blank cells, not zeros: a space at the even address and attribute 07h,
  // grey on black, at the odd one.
  EXPECT_EQ(machine().memory().Data()[0xB8000], ' ');
  EXPECT_EQ(machine().memory().Data()[0xB8001], 0x07);
  EXPECT_EQ(machine().vga().dac(), pc::TextModePalette());
}

TEST(VgaPaletteTest, DefaultPalettesHoldTheStandardColours) {
  struct Case {
    const pc::DacPalette* palette;
    int index;
    std::array<uint8_t, 3> rgb;
  };
  const auto& text = pc::TextModePalette();
  const auto& vga = pc::Mode13hPalette();
  // Text colours 8 to 15 sit at DAC entries 38h to 3Fh and brown at 14h, whereas mode 13h has the
  // sixteen colours at their plain numbers, brown at 06h.
  const std::vector<Case> cases = {
      {&text, 0x00, {0, 0, 0}},    {&text, 0x01, {0, 0, 42}},   {&text, 0x14, {42, 21, 0}},
      {&text, 0x07, {42, 42, 42}}, {&text, 0x38, {21, 21, 21}}, {&text, 0x3E, {63, 63, 21}},
      {&text, 0x3F, {63, 63, 63}}, {&vga, 0x06, {42, 21, 0}},   {&vga, 0x09, {21, 21, 63}},
      {&vga, 0x0F, {63, 63, 63}},  {&vga, 0x10, {0, 0, 0}},     {&vga, 0x1F, {63, 63, 63}},
      {&vga, 0x20, {0, 0, 63}},    {&vga, 0x24, {63, 0, 63}},   {&vga, 0x28, {63, 0, 0}},
      {&vga, 0x2C, {63, 63, 0}},   {&vga, 0x30, {0, 63, 0}},    {&vga, 0x34, {0, 63, 63}},
      {&vga, 0x38, {31, 31, 63}},  {&vga, 0x68, {0, 0, 28}},    {&vga, 0xB0, {0, 0, 16}},
      {&vga, 0xF7, {11, 12, 16}},  {&vga, 0xF8, {0, 0, 0}},     {&vga, 0xFF, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const uint8_t* entry = c.palette->data() + c.index * 3;
    EXPECT_EQ((std::array<uint8_t, 3>{entry[0], entry[1], entry[2]}), c.rgb)
        << (c.palette == &text ? "text " : "13h ") << c.index;
  }
  // The greys rise steadily from black to white.
  for (int i = 17; i < 32; ++i) EXPECT_GT(vga[i * 3], vga[(i - 1) * 3]);
}

TEST_F(VgaTest, GraphicsCaptureIsVideoMemoryThroughTheDac) {
  machine().vga().SetMode(0x13);
  // The last pixel, at offset 63,999, shows that the capture reaches the end of the screen.
  machine().memory().Data()[0xA0000 + 199 * 320 + 319] = 0x42;
  const pc::Frame frame = machine().vga().Capture();
  EXPECT_EQ(frame.mode, 0x13);
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 200);
  ASSERT_EQ(frame.pixels.size(), 64000u);
  EXPECT_EQ(frame.pixels.back(), 0x42);
  EXPECT_EQ(frame.dac, pc::Mode13hPalette());
}

// Shows compares the screen with a frame as a new capture would, without making one.
TEST_F(VgaTest, ShowsTellsWhetherACaptureWouldGiveTheSamePicture) {
  Vga& vga = machine().vga();
  vga.SetMode(0x13);
  uint8_t* pixels = machine().memory().Data() + 0xA0000;
  pixels[123] = 0x42;
  const pc::Frame frame = vga.Capture();
  EXPECT_TRUE(vga.Shows(frame));
  pc::Frame later = frame;
  later.number += 5;  // another retrace of the same picture
  EXPECT_TRUE(vga.Shows(later));

  // A change is paired with the step that takes it back, so the cases don't build on one another.
  const struct {
    const char* change;
    std::function<void()> make, undo;
  } cases[] = {
      {"a pixel", [&] { pixels[63999] = 1; }, [&] { pixels[63999] = 0; }},
      {"a DAC entry the pixels see",
       [&] {
         pc::Out8(0x3C8, 0xFF);
         for (int i = 0; i < 3; ++i) pc::Out8(0x3C9, 0x3F);
       },
       [&] {
         // The frame's DAC can serve as the backup because it was captured with the mask at FFh,
         // when it equals the real DAC.
         pc::Out8(0x3C8, 0xFF);
         for (int i = 0; i < 3; ++i) pc::Out8(0x3C9, frame.dac[0xFF * 3 + i]);
       }},
      {"the PEL mask", [] { pc::Out8(0x3C6, 0x0F); }, [] { pc::Out8(0x3C6, 0xFF); }},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_FALSE(vga.Shows(frame)) << c.change;
    // Holds Shows to its definition by making real captures of the changed screen and comparing
    // their pixels and DAC.
    EXPECT_EQ(vga.Shows(frame),
              vga.Capture().pixels == frame.pixels && vga.Capture().dac == frame.dac)
        << c.change;
    c.undo();
    EXPECT_TRUE(vga.Shows(frame)) << c.change << " undone";
  }

  // A text screen is rendered by Capture, so it never counts as the same.
  vga.SetMode(0x03);
  const pc::Frame text = vga.Capture();
  EXPECT_FALSE(vga.Shows(text));
  EXPECT_FALSE(vga.Shows(frame));
}

TEST_F(VgaTest, TextCaptureDrawsGlyphsInTheAttributesColours) {
  machine().vga().SetMode(0x03);
  uint8_t* cells = machine().memory().Data() + 0xB8000;
  cells[0] = 'A';
  cells[1] = 0x1E;  // yellow on blue
  cells[2] = 0xDB;  // full block
  cells[3] = 0xC4;  // red on blue, blinking: steady, background from bits 4-6
  const pc::Frame frame = machine().vga().Capture();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);
  int yellow = 0, blue = 0;
  // The first three cells are checked together, 8 x 16 pixels each, at x offsets 0, 8 and 16.
  // Pixels hold DAC entries, not attribute colours: yellow, colour 14, appears as 3Eh and blue as
  // 01h.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t p = frame.pixels[y * 640 + x];
      yellow += p == 0x3E;
      blue += p == 0x01;
      EXPECT_EQ(frame.pixels[y * 640 + 8 + x], 0x04);
      EXPECT_EQ(frame.pixels[y * 640 + 16 + x], 0x00);  // a blank cell: black background
    }
  }
  EXPECT_GT(yellow, 10);
  EXPECT_GT(blue, 64);
  // 8 x 16 = 128, so no pixel of the letter has a third colour.
  EXPECT_EQ(yellow + blue, 128);
  EXPECT_EQ(frame.dac, pc::TextModePalette());
}

// A glyph is one byte per row and a set bit is a lit pixel, so the bit counts of the rows add up
// to the lit area.
int LitPixels(std::span<const uint8_t> glyph) {
  int n = 0;
  for (uint8_t row : glyph) n += __builtin_popcount(row);
  return n;
}

// Both built-in fonts hold the code page 437 glyphs, not blanks or one glyph repeated.
template <int Height>
void ExpectCodePage437Glyphs(const pc::Font<Height>& font) {
  EXPECT_EQ(LitPixels(font.glyphs[' ']), 0);
  // Eight lit bits in each row, so 128 pixels for a font 16 rows high.
  EXPECT_EQ(LitPixels(font.glyphs[0xDB]), 8 * Height);  // full block
  EXPECT_NE(font.glyphs['A'], font.glyphs['B']);
  EXPECT_NE(font.glyphs[0x82], font.glyphs['e']);   // e acute has its accent
  EXPECT_GT(LitPixels(font.glyphs[0x01]), Height);  // the smiling face, not a blank
}

TEST(BuiltInFontTest, TextAndGraphicsFontsMapCodePage437ToTheirOwnGlyphs) {
  ExpectCodePage437Glyphs(pc::kTextFont);
  ExpectCodePage437Glyphs(pc::kGraphicsFont);
}

}  // namespace

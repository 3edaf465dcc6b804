/*
 * Exercises the palette routines against the emulated VGA and checks both copies of the colours:
 * the 768 bytes in the data segment and the DAC. Each colour takes three bytes with levels from 0
 * to 63. Timing is checked by counting frames and by hooking recorders into the machine, which
 * sample the state at each retrace or status read. A recorder is a local object, so a test
 * detaches it before looking at the results.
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
#include "vga/palette.h"

namespace {

using Dac = std::array<uint8_t, 768>;

// The DAC as it stood at the start of every retrace.
class RetraceRecorder : public pc::MachineHost {
 public:
  explicit RetraceRecorder(pc::Machine& machine) : machine_(machine) {}
  void OnRetrace(uint64_t) override { dacs.push_back(machine_.vga().dac()); }
  std::vector<Dac> dacs;

 private:
  pc::Machine& machine_;
};

class PaletteTest : public VgaTest {
 protected:
  pc::Vga& vga() { return program_.machine().vga(); }
  uint8_t* palette() { return Data().vga.Palette; }
  // Changes only the copy in the data segment; the DAC keeps its colours until an upload or a
  // fade.
  void SetPalette(int index, uint8_t r, uint8_t g, uint8_t b) {
    palette()[3 * index] = r;
    palette()[3 * index + 1] = g;
    palette()[3 * index + 2] = b;
  }
};

TEST_F(PaletteTest, UploadAndReadMoveAllEntriesAndOpenThePelMask) {
  // The values stay below 64 and repeat only after 64 bytes, so data shifted by a byte or by a
  // whole colour would not match.
  for (int i = 0; i < 768; ++i) palette()[i] = static_cast<uint8_t>(i * 7 % 64);
  // Port 3C6h is the PEL mask. A partly closed mask shows that the upload itself sets it to FFh.
  pc::Out8(0x3C6, 0x0F);
  UploadPalette();
  EXPECT_EQ(vga().pel_mask(), 0xFF);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(vga().dac()[i], i * 7 % 64) << "byte " << i;

  // Clearing the memory copy proves that the values compared below came out of the DAC.
  std::memset(palette(), 0, 768);
  pc::Out8(0x3C6, 0x0F);
  ReadPalette();
  EXPECT_EQ(vga().pel_mask(), 0xFF);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(palette()[i], i * 7 % 64) << "byte " << i;
}

TEST_F(PaletteTest, SetColourAndClearPalette) {
  SetColour(200, 1, 2, 3);
  // Colour 200 starts at DAC byte 3 * 200 = 600.
  EXPECT_EQ(vga().dac()[600], 1);
  EXPECT_EQ(vga().dac()[602], 3);
  std::memset(palette(), 0x21, 768);
  ClearPalette();
  for (int i = 0; i < 768; ++i) ASSERT_EQ(palette()[i], 0);
  EXPECT_EQ(vga().dac(), Dac{});
}

TEST_F(PaletteTest, SetVideoModeSwitchesTheBiosMode) {
  SetVideoMode(0x03);
  EXPECT_EQ(vga().mode(), 0x03);
  SetVideoMode(0x13);
  EXPECT_EQ(vga().mode(), 0x13);
}

// The first wait returns with a retrace still in progress. The second must let it end and wait for
// the next start; returning at once would leave the frame number unchanged.
TEST_F(PaletteTest, WaitRetraceEnteredDuringARetraceWaitsForTheNextOne) {
  WaitRetrace();
  const uint64_t frame = vga().frame();
  ASSERT_TRUE(vga().InRetrace(program_.machine().now_ns()));
  WaitRetrace();
  EXPECT_EQ(vga().frame(), frame + 1);
  EXPECT_TRUE(vga().InRetrace(program_.machine().now_ns()));
}

// The player's writeIndex at every read of the input status register.
class StatusReadRecorder : public pc::VirtualPacer {
 public:
  // Notes the index, then leaves the timing to the base class, so recording does not change how
  // the wait runs.
  int64_t IdleTarget(int64_t now_ns, int64_t next_event_ns, bool block_full) override {
    write_index_at_read.push_back(Data().player.writeIndex);
    return VirtualPacer::IdleTarget(now_ns, next_event_ns, block_full);
  }
  std::vector<uint16_t> write_index_at_read;
};

TEST_F(PaletteTest, WaitRetraceMixesBeforeEveryStatusRead) {
  ArmMixer();
  StatusReadRecorder reads;
  program_.machine().SetPacer(&reads);
  WaitRetrace();
  program_.machine().SetPacer(nullptr);
  // More than 300 reads keep the loop below in bounds and take it past the point where the block
  // is full.
  ASSERT_GT(reads.write_index_at_read.size(), 300u);
  // Exactly one mixer call before each read, until the 256-byte block is full.
  for (size_t i = 0; i < 300; ++i) {
    // Read 0 sees index 1 and read 255 sees 256; from then on the index stays at 256.
    ASSERT_EQ(reads.write_index_at_read[i], std::min<size_t>(i + 1, 256)) << "read " << i;
  }
}

TEST_F(PaletteTest, FadeInRaisesTowardsThePaletteInSixtyFourFrames) {
  ClearPalette();
  SetColour(1, 63, 0, 20);  // red already above its target, blue level with it
  SetPalette(1, 10, 63, 20);
  SetPalette(2, 5, 0, 63);
  pc::Out8(0x3C6, 0x3F);
  RetraceRecorder recorder(program_.machine());
  program_.machine().SetHost(&recorder);
  // A copy taken before the fade, so that the end of the test can show FadeIn did not write to its
  // target.
  const Dac target_palette = [&] {
    Dac p;
    std::memcpy(p.data(), palette(), 768);
    return p;
  }();
  FadeIn();
  program_.machine().SetHost(nullptr);

  ASSERT_EQ(recorder.dacs.size(), 64u);
  // Each step raises the levels before it waits, so the first recorded retrace already shows level
  // 1. Byte 6 has target 5 and stops there from the fifth retrace on.
  for (size_t step = 0; step < 64; ++step) {
    const Dac& dac = recorder.dacs[step];
    const auto level = static_cast<uint8_t>(step + 1);
    EXPECT_EQ(dac[3], 63);  // never lowered
    EXPECT_EQ(dac[4], std::min<uint8_t>(level, 63));
    EXPECT_EQ(dac[5], 20);
    EXPECT_EQ(dac[6], std::min<uint8_t>(level, 5));
    EXPECT_EQ(dac[8], std::min<uint8_t>(level, 63));
  }
  EXPECT_EQ(vga().dac()[4], 63);
  EXPECT_EQ(vga().pel_mask(), 0x3F) << "FadeIn leaves the PEL mask alone";
  EXPECT_EQ(std::memcmp(palette(), target_palette.data(), 768), 0) << "Palette unchanged";
}

// The fade has no early exit: with nothing to raise it still waits for 64 retraces.
TEST_F(PaletteTest, FadeInOfABlackPaletteStillTakesSixtyFourFrames) {
  ClearPalette();
  const uint64_t frame = vga().frame();
  FadeIn();
  EXPECT_EQ(vga().frame(), frame + 64);
  EXPECT_EQ(vga().dac(), Dac{});
}

// FadeOut waits before it lowers, the reverse of FadeIn, so the first recorded DAC is still at
// full level. Byte 40 starts at 40, shows 30 at step 10 and reaches 0 at step 40.
TEST_F(PaletteTest, FadeOutLowersPaletteAndDacToBlackAfterEachRetrace) {
  for (int i = 0; i < 768; ++i) palette()[i] = static_cast<uint8_t>(i % 64);
  UploadPalette();
  RetraceRecorder recorder(program_.machine());
  program_.machine().SetHost(&recorder);
  FadeOut();
  program_.machine().SetHost(nullptr);

  ASSERT_EQ(recorder.dacs.size(), 64u);
  for (size_t step = 0; step < 64; ++step) {
    // At the retrace that ends a step's wait the DAC still shows the step before it.
    for (int i : {1, 40, 63, 127}) {
      ASSERT_EQ(recorder.dacs[step][i], std::max<int>(i % 64 - static_cast<int>(step), 0))
          << "step " << step << " byte " << i;
    }
  }
  for (int i = 0; i < 768; ++i) ASSERT_EQ(palette()[i], 0);
  EXPECT_EQ(vga().dac(), Dac{});
}

// FadeOut also brings the palette in memory down to zero, which leaves FadeIn only black to rise
// to. Both fades keep their full length, 64 + 64 = 128 frames.
TEST_F(PaletteTest, FadeOutThenFadeInWithoutReloadingStaysBlack) {
  for (int i = 0; i < 768; ++i) palette()[i] = 40;
  UploadPalette();
  const uint64_t frame = vga().frame();
  FadeOut();
  FadeIn();
  EXPECT_EQ(vga().frame(), frame + 128);
  EXPECT_EQ(vga().dac(), Dac{});
}

}  // namespace

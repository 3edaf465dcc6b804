// The small data files as built: the configuration and the note table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/tools/built_files.h"

namespace {

TEST(ConfigFile, IsSoundOnAtPort220Irq5Dma1) {
  EXPECT_EQ(ReadBuilt("VELDRIN.CFG"), (std::vector<uint8_t>{0x01, 0x20, 0x05, 0x01}));
}

// The rate at which a note index plays its sample, from the file: whole part first.
double PlayedRate(const std::vector<uint8_t>& table, int index) {
  const double step = table[2 * index] + table[2 * index + 1] / 256.0;
  return step * 1'000'000.0 / 22.0;
}

TEST(NoteTable, HoldsOneStepPerNoteIndex) {
  EXPECT_EQ(ReadBuilt("NOTTABLE.SB").size(), 216u);
}

TEST(NoteTable, PlaysEachNoteWithinHalfAStepOfItsPitch) {
  const auto table = ReadBuilt("NOTTABLE.SB");
  ASSERT_EQ(table.size(), 216u);
  for (int i = 0; i < 108; ++i) {
    const double wanted = 8363.0 * std::exp2((i - 35) / 12.0);
    // Half of 1/256 sample byte per output byte, in samples per second.
    const double half_step = 0.5 / 256.0 * 1'000'000.0 / 22.0;
    EXPECT_NEAR(PlayedRate(table, i), wanted, half_step + 1e-6) << "note index " << i;
  }
}

TEST(NoteTable, KnownEntries) {
  const auto table = ReadBuilt("NOTTABLE.SB");
  ASSERT_EQ(table.size(), 216u);
  struct Case {
    int index;
    uint8_t whole, fraction;
  } cases[] = {
      {35, 0, 47},     // C-4: 8,363 / 45,454.5 = 0.184 -> 47/256
      {47, 0, 94},     // C-5, an octave up: twice the step
      {71, 1, 121},    // C-7: 1.472 -> 1 + 121/256
      {0, 0, 6},       // the lowest index, C#-1
      {107, 11, 198},  // C-10: 11.775
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table[2 * c.index], c.whole) << "note index " << c.index;
    EXPECT_EQ(table[2 * c.index + 1], c.fraction) << "note index " << c.index;
  }
}

}  // namespace

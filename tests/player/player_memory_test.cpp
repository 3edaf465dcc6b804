/*
 * Checks how InitPlayer, FreePlayer and ClearPatterns take, fill and give back the pattern and
 * sample blocks, and how the note table is read. The tests compare DOS's largest free block before
 * and after a call, so a leaked or doubly freed block shows up as a changed paragraph count.
 * Others dirty memory first, so that a fill cannot pass on bytes that were right by chance.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos.h"
#include "player/mixer.h"
#include "player/player_memory.h"
#include "startup/data_segment.h"
#include "tests/player/player_fixture.h"

namespace {

class PlayerMemoryTest : public PlayerTest {
 protected:
  uint16_t FreeParagraphs() { return machine().dos().LargestFreeParagraphs(); }
  // Leaves free exactly paragraphs (in one block at the arena's end).
  void LeaveFree(uint16_t paragraphs) {
    // DOS function 48h takes the size in BX, and each block costs one more paragraph for its
    // header. With 20000 free and 100 wanted, this asks for 19899.
    pc::Regs regs{.ax = 0x4800, .bx = static_cast<uint16_t>(FreeParagraphs() - paragraphs - 1)};
    pc::Int(0x21, regs);
    ASSERT_FALSE(regs.carry);
    ASSERT_EQ(FreeParagraphs(), paragraphs);
  }
};

TEST_F(PlayerMemoryTest, InitFillsBothBlocksAndLoadsTheTable) {
  // Dirty the arena first, so that the fill is InitPlayer's own.
  pc::Regs regs{.ax = 0x4800, .bx = 0x6000};
  pc::Int(0x21, regs);
  ASSERT_FALSE(regs.carry);
  // 6000h paragraphs are 60000h bytes, more than the 50000h that the pattern and sample blocks
  // need together.
  std::memset(pc::Mem().Span(pc::Far{0, regs.ax}, 0x60000), 0x5A, 0x60000);
  // Function 49h frees the block whose segment is in ES. The new register set is built from the
  // old AX before it replaces it.
  regs = {.ax = 0x4900, .es = regs.ax};
  pc::Int(0x21, regs);
  player().speed = 9;
  player().channelSettings[3] = 7;

  Init();
  const PlayerData& p = player();
  EXPECT_EQ(+p.speed, 0);
  EXPECT_EQ(+p.channelSettings[3], 0);
  const uint8_t* patterns = pc::Mem().Span(p.PatternMemory, 0x10000);
  const uint8_t* samples = pc::Mem().Span(p.SampleMemory, 0x40000);
  for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(patterns[i], 0) << i;
  for (uint32_t i = 0; i < 0x40000; ++i) ASSERT_EQ(samples[i], 0x80) << i;
  EXPECT_EQ(+p.NoteTable[0], TestStep(0));
  // Entry 107 is the last one: 108 words make up the 216 bytes of the table.
  EXPECT_EQ(+p.NoteTable[107], TestStep(107));
}

TEST_F(PlayerMemoryTest, OnlyRoomForPatternsFailsAndHoldsNothing) {
  WriteNoteTable(std::vector<uint8_t>(216, 1));
  // The pattern block takes 4096 paragraphs (64 KiB). The 100 left over cannot hold the sample
  // block's 16384, so InitPlayer has to give the first block back.
  LeaveFree(4096 + 100);
  const uint16_t before = FreeParagraphs();
  EXPECT_EQ(InitPlayer(), -1);
  EXPECT_EQ(FreeParagraphs(), before);
  EXPECT_TRUE(machine().dos().ArenaIntact());
}

TEST_F(PlayerMemoryTest, NoMemoryAtAllFails) {
  LeaveFree(100);
  EXPECT_EQ(InitPlayer(), -1);
  EXPECT_EQ(FreeParagraphs(), 100);
}

TEST_F(PlayerMemoryTest, MissingTableKeepsBlocksUntilFreePlayer) {
  const uint16_t before = FreeParagraphs();
  EXPECT_EQ(InitPlayer(), -2);
  // Unlike a lack of memory, a missing table leaves both blocks allocated: 4096 + 16384 = 20480
  // paragraphs, hence the bound of 20000.
  EXPECT_LT(FreeParagraphs(), before - 20000);
  FreePlayer();
  EXPECT_EQ(FreeParagraphs(), before);
  // A second FreePlayer (a failed restart, then the shutdown) frees nothing more: a block that
  // DOS has handed out since must stay.
  pc::Regs regs{.ax = 0x4800, .bx = 4096};
  pc::Int(0x21, regs);
  ASSERT_FALSE(regs.carry);
  FreePlayer();
  // Just the test's own 4096 paragraphs and their header are gone.
  EXPECT_EQ(FreeParagraphs(), before - 4096 - 1);
}

TEST_F(PlayerMemoryTest, ShortTableLeavesTheRestAsItWas) {
  WriteNoteTable(std::vector<uint8_t>(100, 0x11));
  EXPECT_EQ(InitPlayer(), 0);
  // 100 bytes fill entries 0 to 49; entry 50 is the first that the file does not reach.
  EXPECT_EQ(+player().NoteTable[49], 0x1111);
  EXPECT_EQ(+player().NoteTable[50], 0);
  EXPECT_EQ(+player().NoteTable[107], 0);
}

TEST_F(PlayerMemoryTest, LongTableReadsOnly216Bytes) {
  std::vector<uint8_t> bytes(300, 0x22);
  WriteNoteTable(bytes);
  EXPECT_EQ(InitPlayer(), 0);
  EXPECT_EQ(+player().NoteTable[107], 0x2222);
  EXPECT_EQ(+player().orderCount, 0);  // the byte after the table
}

TEST_F(PlayerMemoryTest, InitAfterFreeClearsThePreviousSong) {
  Init();
  // Both blocks are overwritten while the player still owns them, so the second Init has to fill
  // them again.
  std::memset(pc::Mem().Span(player().PatternMemory, 0x10000), 0x33, 0x10000);
  std::memset(pc::Mem().Span(player().SampleMemory, 0x40000), 0x44, 0x40000);
  FreePlayer();
  Init();
  const uint8_t* patterns = pc::Mem().Span(player().PatternMemory, 0x10000);
  const uint8_t* samples = pc::Mem().Span(player().SampleMemory, 0x40000);
  for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(patterns[i], 0) << i;
  for (uint32_t i = 0; i < 0x40000; ++i) ASSERT_EQ(samples[i], 0x80) << i;
}

TEST_F(PlayerMemoryTest, ClearPatternsZeroesThePatternBlockOnly) {
  Init();
  std::memset(pc::Mem().Span(player().PatternMemory, 0x10000), 0x33, 0x10000);
  std::memset(pc::Mem().Span(player().SampleMemory, 0x40000), 0x44, 0x40000);
  ClearPatterns();
  const uint8_t* patterns = pc::Mem().Span(player().PatternMemory, 0x10000);
  const uint8_t* samples = pc::Mem().Span(player().SampleMemory, 0x40000);
  for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(patterns[i], 0) << i;
  // The 44h bytes also tell this apart from a full InitPlayer, which would have left 80h here.
  for (uint32_t i = 0; i < 0x40000; ++i) ASSERT_EQ(samples[i], 0x44) << i;
}

}  // namespace

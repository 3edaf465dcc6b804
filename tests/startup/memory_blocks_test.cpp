#include "startup/memory_blocks.h"

#include <gtest/gtest.h>

#include "tests/startup/startup_fixture.h"

namespace {

const std::string kWarning = "Warning.. Low on Memory...";

class MemoryBlocksTest : public StartupTest {
 protected:
  // The control block's size and owner words of a block.
  static uint16_t Paragraphs(pc::Far block) {
    // DOS keeps a control block in the paragraph just below each block, with the owner's word at
    // offset 1 and the size in paragraphs at offset 3.
    return pc::Peek16(pc::Far{3, static_cast<uint16_t>(block.segment - 1)});
  }
  // An owner of 0 marks a free block; otherwise it is the PSP segment of the program that holds
  // it.
  static uint16_t Owner(pc::Far block) {
    return pc::Peek16(pc::Far{1, static_cast<uint16_t>(block.segment - 1)});
  }
  uint16_t psp() { return machine().program().psp; }
};

TEST_F(MemoryBlocksTest, AllocateAndFree) {
  const uint16_t before = dos().LargestFreeParagraphs();
  const pc::Far block = AllocParagraphs(100);
  ASSERT_FALSE(block.IsNull());
  EXPECT_EQ(block.offset, 0);
  EXPECT_EQ(Paragraphs(block), 100);
  EXPECT_EQ(Owner(block), psp());
  FreeBlock(block);
  EXPECT_EQ(Owner(block), 0);
  // The freed paragraphs have joined the free space around them again, control block included.
  EXPECT_EQ(dos().LargestFreeParagraphs(), before);
  EXPECT_EQ(console(), "");
}

TEST_F(MemoryBlocksTest, FreeingTheNullPointerChangesNothing) {
  const uint16_t before = dos().LargestFreeParagraphs();
  FreeBlock(pc::Far{});
  FreeBlock(pc::Far{0x1234, 0});  // only the segment says null
  EXPECT_EQ(dos().LargestFreeParagraphs(), before);
  EXPECT_TRUE(dos().ArenaIntact());
  EXPECT_EQ(console(), "");
}

TEST_F(MemoryBlocksTest, FailedAllocationsPrintTheWarningEachTime) {
  const uint16_t largest = dos().LargestFreeParagraphs();
  EXPECT_TRUE(AllocParagraphs(static_cast<uint16_t>(largest + 1)).IsNull());
  EXPECT_EQ(console(), kWarning);
  // FFFFh paragraphs is the largest request a word can hold, and it is refused and reported like
  // any other.
  EXPECT_TRUE(AllocParagraphs(0xFFFF).IsNull());
  EXPECT_EQ(console(), kWarning + kWarning);
  EXPECT_EQ(dos().LargestFreeParagraphs(), largest);
}

TEST_F(MemoryBlocksTest, LargestFreeBlockIsWhatCanStillBeAllocated) {
  // Bytes need 32 bits here: 1000h paragraphs are already 65536 bytes.
  const uint32_t bytes = LargestFreeBlock();
  EXPECT_EQ(bytes, uint32_t{dos().LargestFreeParagraphs()} * 16);
  EXPECT_TRUE(AllocParagraphs(static_cast<uint16_t>(bytes / 16 + 1)).IsNull());
  const pc::Far all = AllocParagraphs(static_cast<uint16_t>(bytes / 16));
  EXPECT_FALSE(all.IsNull());
  EXPECT_EQ(LargestFreeBlock(), 0u);
  EXPECT_EQ(console(), kWarning);  // from the refused request only
}

TEST_F(MemoryBlocksTest, ShrinkingReturnsTheSameBlock) {
  const pc::Far block = AllocParagraphs(64);
  const pc::Far shrunk = ResizeBlock(block, 10);
  EXPECT_EQ(shrunk, block);
  EXPECT_EQ(Paragraphs(shrunk), 10);
}

TEST_F(MemoryBlocksTest, ResizingTheNullPointerAllocatesAFreshBlock) {
  const pc::Far fresh = ResizeBlock(pc::Far{}, 20);
  ASSERT_FALSE(fresh.IsNull());
  EXPECT_EQ(fresh.offset, 0);
  EXPECT_EQ(Paragraphs(fresh), 20);
  EXPECT_EQ(Owner(fresh), psp());
  EXPECT_TRUE(dos().ArenaIntact());
}

TEST_F(MemoryBlocksTest, GrowingABlockThatCannotGrowMovesIt) {
  // The second block is there to occupy the space that the first would have to grow into.
  const pc::Far block = AllocParagraphs(16);
  const pc::Far neighbour = AllocParagraphs(16);
  const pc::Far moved = ResizeBlock(block, 32);
  ASSERT_FALSE(moved.IsNull());
  EXPECT_NE(moved, block);
  EXPECT_EQ(Paragraphs(moved), 32);
  EXPECT_EQ(Owner(block), 0);  // the old block was freed
  EXPECT_EQ(Owner(neighbour), psp());
}

TEST_F(MemoryBlocksTest, WhenNeitherResizeNorAllocationWorksTheResultIsNull) {
  const uint16_t largest = dos().LargestFreeParagraphs();
  const pc::Far block = AllocParagraphs(16);
  // The second block needs a control block of its own, hence the extra 1: together they use up the
  // space that was free.
  const pc::Far rest = AllocParagraphs(static_cast<uint16_t>(largest - 16 - 1));
  ASSERT_FALSE(rest.IsNull());
  // 8000h paragraphs are 512 KiB, far more than the 16 that freeing the old block brings back.
  const pc::Far none = ResizeBlock(block, 0x8000);
  EXPECT_TRUE(none.IsNull());
  // The old pointer is dead even though the call failed, so a caller must not use or free it
  // again.
  EXPECT_EQ(Owner(block), 0);  // freed on the way, so nothing is lost
  EXPECT_EQ(console(), "");    // the resize has no warning of its own
  EXPECT_TRUE(dos().ArenaIntact());
}

TEST_F(MemoryBlocksTest, FarPointerHelpers) {
  const pc::Far at{0x0010, 0x9000};
  EXPECT_EQ(FarOffset(at), 0x0010);
  EXPECT_EQ(FarSegment(at), 0x9000);
  PokeFar32(at, 0x3344, 0x1122);
  EXPECT_EQ(pc::Peek8(at), 0x44);
  EXPECT_EQ(pc::Peek8(at + 3), 0x11);
  EXPECT_EQ(PeekFar32(at), 0x11223344u);
  PokeFar16(at + 1, 0xBEEF);
  EXPECT_EQ(PeekFar16(at + 1), 0xBEEF);
  EXPECT_EQ(PeekFar32(at), 0x11BEEF44u);
}

}  // namespace

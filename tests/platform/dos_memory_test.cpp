#include <gtest/gtest.h>

#include "tests/platform/dos_fixture.h"

namespace {

using pc::Dos;
using pc::Far;
using pc::Regs;
namespace err = pc::dos_error;

pc::MachineConfig WithMemory(uint32_t memory_kb) {
  pc::MachineConfig config;
  config.memory_kb = memory_kb;
  return config;
}

class DosMemoryTest : public DosTest {
 protected:
  Regs Allocate(uint16_t paragraphs) {
    Regs regs;
    regs.bx = paragraphs;
    return Int21(0x4800, regs);
  }
  Regs Free(uint16_t segment) {
    Regs regs;
    regs.es = segment;
    return Int21(0x4900, regs);
  }
  Regs Resize(uint16_t segment, uint16_t paragraphs) {
    Regs regs;
    regs.es = segment;
    regs.bx = paragraphs;
    return Int21(0x4A00, regs);
  }
  uint16_t Allocated(uint16_t paragraphs) {
    const Regs r = Allocate(paragraphs);
    EXPECT_FALSE(r.carry) << "allocating " << paragraphs;
    return r.ax;
  }
  // The control block of the block at segment.
  uint8_t Type(uint16_t segment) {
    return memory().Read8(Far{0, static_cast<uint16_t>(segment - 1)});
  }
  uint16_t Owner(uint16_t segment) {
    return memory().Read16(Far{1, static_cast<uint16_t>(segment - 1)});
  }
  uint16_t Size(uint16_t segment) {
    return memory().Read16(Far{3, static_cast<uint16_t>(segment - 1)});
  }
};

TEST(DosArenaTest, EndsAtConventionalMemoryOrVideoMemory) {
  struct Case {
    uint32_t memory_kb;
    uint16_t arena_end;
  };
  for (const Case& c : {Case{640, 0xA000}, Case{256, 0x4000}, Case{4096, 0xA000},
                        Case{0, Dos::kArenaStart + 1}, Case{0xFFFFFFFF, 0xA000}}) {
    pc::Machine machine(WithMemory(c.memory_kb));
    EXPECT_EQ(machine.dos().arena_end(), c.arena_end) << c.memory_kb;
    EXPECT_TRUE(machine.dos().ArenaIntact());
    EXPECT_EQ(machine.dos().LargestFreeParagraphs(), c.arena_end - Dos::kArenaStart - 1);
    EXPECT_EQ(machine.memory().Read8(Far{0, Dos::kArenaStart}), 'Z');
  }
}

TEST_F(DosMemoryTest, AllocatesFirstFitAndChainsControlBlocks) {
  const uint16_t a = Allocated(0x100);
  const uint16_t b = Allocated(0x10);
  EXPECT_EQ(a, Dos::kArenaStart + 1);
  EXPECT_EQ(b, a + 0x100 + 1);
  EXPECT_EQ(Type(a), 'M');
  EXPECT_EQ(Size(a), 0x100);
  EXPECT_EQ(Owner(a), Dos::kSystemOwner);  // no program runs
  EXPECT_EQ(Type(b), 'M');
  const uint16_t rest = b + 0x10 + 1;
  EXPECT_EQ(Type(rest), 'Z');
  EXPECT_EQ(Owner(rest), 0);
  EXPECT_EQ(rest + Size(rest), 0xA000);
  EXPECT_TRUE(dos().ArenaIntact());

  // A zero-sized request gets a block of its own.
  const uint16_t empty = Allocated(0);
  EXPECT_EQ(empty, rest);
  EXPECT_EQ(Size(empty), 0);
  EXPECT_TRUE(dos().ArenaIntact());
}

TEST_F(DosMemoryTest, RefusalReportsTheLargestFreeBlock) {
  const uint16_t a = Allocated(0x1000);
  Allocated(0x10);
  ASSERT_FALSE(Free(a).carry);
  const uint16_t tail = dos().LargestFreeParagraphs();
  EXPECT_EQ(tail, 0xA000 - Dos::kArenaStart - 1 - 0x1000 - 1 - 0x10 - 1);

  const Regs all = Allocate(0xFFFF);
  EXPECT_TRUE(all.carry);
  EXPECT_EQ(all.ax, err::kNotEnoughMemory);
  EXPECT_EQ(all.bx, tail);
  // The largest block can then be had exactly.
  EXPECT_FALSE(Allocate(all.bx).carry);
  EXPECT_EQ(dos().LargestFreeParagraphs(), 0x1000);
  const Regs none = Allocate(0x1001);
  EXPECT_EQ(none.ax, err::kNotEnoughMemory);
  EXPECT_EQ(none.bx, 0x1000);
}

TEST_F(DosMemoryTest, FreedNeighboursMergeIntoOneBlock) {
  const uint16_t a = Allocated(0x100);
  const uint16_t b = Allocated(0x200);
  const uint16_t c = Allocated(0x300);
  ASSERT_FALSE(Free(b).carry);
  ASSERT_FALSE(Free(a).carry);
  // a, its control block's neighbour b and b's control block: 0x100 + 1 + 0x200.
  const uint16_t merged = Allocated(0x301);
  EXPECT_EQ(merged, a);
  EXPECT_EQ(Type(c), 'M');
  ASSERT_FALSE(Free(c).carry);
  ASSERT_FALSE(Free(merged).carry);
  EXPECT_EQ(dos().LargestFreeParagraphs(), 0xA000 - Dos::kArenaStart - 1);
  EXPECT_EQ(Type(Dos::kArenaStart + 1), 'Z');
}

TEST_F(DosMemoryTest, FreeingWhatIsNoBlockIsInvalid) {
  const uint16_t a = Allocated(0x100);
  Allocated(0x100);
  for (uint16_t segment : {uint16_t{0}, uint16_t(a + 1), uint16_t{0x1234}, uint16_t{0xB800}}) {
    const Regs r = Free(segment);
    EXPECT_TRUE(r.carry) << std::hex << segment;
    EXPECT_EQ(r.ax, err::kInvalidBlock) << std::hex << segment;
  }
  ASSERT_FALSE(Free(a).carry);
  const Regs twice = Free(a);
  EXPECT_TRUE(twice.carry);
  EXPECT_EQ(twice.ax, err::kInvalidBlock);
  EXPECT_TRUE(dos().ArenaIntact());
}

TEST_F(DosMemoryTest, ResizeShrinksGrowsAndRefuses) {
  const uint16_t a = Allocated(0x100);
  const uint16_t b = Allocated(0x100);
  Allocated(0x10);
  // Shrinking always works, and the rest becomes free.
  Regs r = Resize(a, 0x40);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(Size(a), 0x40);
  EXPECT_EQ(Owner(a + 0x41), 0);
  EXPECT_EQ(Size(a + 0x41), 0x100 - 0x40 - 1);
  // Growing takes from the free block after it, up to the next block.
  r = Resize(a, 0x100);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(Size(a), 0x100);
  EXPECT_EQ(a + 0x101, b);
  EXPECT_TRUE(dos().ArenaIntact());
  // More than that is refused with the most the block can have; the block stays as it was.
  r = Resize(a, 0x101);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, err::kNotEnoughMemory);
  EXPECT_EQ(r.bx, 0x100);
  EXPECT_EQ(Size(a), 0x100);
  ASSERT_FALSE(Free(b).carry);
  r = Resize(a, 0xFFFF);
  EXPECT_EQ(r.ax, err::kNotEnoughMemory);
  EXPECT_EQ(r.bx, 0x100 + 1 + 0x100);
  EXPECT_FALSE(Resize(a, r.bx).carry);
  EXPECT_EQ(Size(a), 0x201);
  // The last block grows up to the end of the arena and becomes the last.
  const uint16_t last = Allocated(0x10);
  r = Resize(last, 0xFFFF);
  EXPECT_EQ(r.bx, 0xA000 - last);
  EXPECT_FALSE(Resize(last, r.bx).carry);
  EXPECT_EQ(Type(last), 'Z');
  EXPECT_TRUE(dos().ArenaIntact());

  EXPECT_EQ(Resize(0, 1).ax, err::kInvalidBlock);
  EXPECT_EQ(Resize(a + 2, 1).ax, err::kInvalidBlock);
}

TEST(DosArenaTest, BrokenChainIsArenaTrashed) {
  // Two blocks of 100h: control blocks at 800h and 901h, the free rest's at A02h.
  struct Case {
    const char* what;
    uint16_t mcb;
    uint16_t offset;
    uint16_t value;
  };
  for (const Case& c :
       {Case{"type byte", 0x901, 0, 'X'}, Case{"size past the end", 0x901, 3, 0xF000},
        Case{"last block short of the end", 0xA02, 3, 0x0001},
        Case{"'M' as the last", 0xA02, 0, 'M'}}) {
    pc::Machine machine(pc::MachineConfig{});
    Regs a{.ax = 0x4800, .bx = 0x100}, b{.ax = 0x4800, .bx = 0x100};
    machine.Interrupt(0x21, a);
    machine.Interrupt(0x21, b);
    ASSERT_EQ(b.ax, 0x902);
    const Far at{c.offset, c.mcb};
    if (c.offset == 0) {
      machine.memory().Write8(at, static_cast<uint8_t>(c.value));
    } else {
      machine.memory().Write16(at, c.value);
    }
    EXPECT_FALSE(machine.dos().ArenaIntact()) << c.what;
    EXPECT_EQ(machine.dos().LargestFreeParagraphs(), 0) << c.what;
    for (Regs call : {Regs{.ax = 0x4800, .bx = 1}, Regs{.ax = 0x4900, .es = a.ax},
                      Regs{.ax = 0x4A00, .bx = 1, .es = a.ax}}) {
      machine.Interrupt(0x21, call);
      EXPECT_TRUE(call.carry) << c.what;
      EXPECT_EQ(call.ax, err::kArenaTrashed) << c.what;
    }
  }
}

TEST_F(DosMemoryTest, ProgramOwnsAllFreeMemoryAndLosesItAtTheEnd) {
  const uint16_t before = Allocated(0x10);  // DOS's own, from before the program
  const uint16_t psp = dos().StartProgram();
  EXPECT_EQ(psp, before + 0x11);
  EXPECT_EQ(Owner(psp), psp);
  EXPECT_EQ(Type(psp), 'Z');
  EXPECT_EQ(dos().LargestFreeParagraphs(), 0);
  EXPECT_EQ(dos().dta(), (Far{0x80, psp}));

  // Shrink as the start-up does (the first memory service, where the mark starts counting),
  // then allocate: the blocks belong to the PSP.
  ASSERT_FALSE(Resize(psp, 0x100).carry);
  const uint16_t big = Allocated(0x1000);
  EXPECT_EQ(Owner(big), psp);
  ASSERT_FALSE(Free(big).carry);
  const uint16_t small = Allocated(0x200);
  EXPECT_EQ(dos().high_water_paragraphs(), 0x100u + 0x1000u);
  // Another owner's block is not the program's to free.
  EXPECT_EQ(Free(before).ax, err::kInvalidBlock);

  dos().EndProgram();
  EXPECT_EQ(Owner(small), 0);
  EXPECT_EQ(Owner(psp), 0);
  EXPECT_EQ(Owner(before), Dos::kSystemOwner);
  EXPECT_TRUE(dos().ArenaIntact());
  EXPECT_EQ(dos().LargestFreeParagraphs(), 0xA000 - before - 0x10 - 1);
  EXPECT_EQ(dos().dta(), Dos::kSystemDta);
}

TEST(DosProgramTest, TooLittleMemoryForAProgramIsAMachineFault) {
  pc::Machine machine(WithMemory(32));  // ends where the arena starts
  EXPECT_THROW(machine.dos().StartProgram(), pc::MachineFault);
}

}  // namespace

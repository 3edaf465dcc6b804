/*
 * Drives the emulated BIOS as a program would, raising interrupts on a machine of its own and
 * reading back registers, the BIOS data area and the clock. It covers int 10h mode setting, the
 * int 15h wait and the int 16h key read. Keys arrive in two ways: put straight into the BIOS
 * buffer, or sent through the keyboard controller while a read is already waiting.
 */
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace {

using pc::Far;
using pc::Regs;

class BiosTest : public ::testing::Test {
 protected:
  BiosTest() : scope_(machine_) {}
  // regs is a copy that the interrupt changes, so the caller gets the results and its own values
  // stay as they were.
  Regs Int(uint8_t vector, Regs regs) {
    machine_.Interrupt(vector, regs);
    return regs;
  }
  uint8_t Bda(uint16_t offset) { return machine_.memory().Read8(Far{offset, 0x40}); }

  pc::Machine machine_{pc::MachineConfig{}};
  // Declared after machine_, so it is built later and destroyed first.
  pc::ScopedMachine scope_;
};

TEST_F(BiosTest, ModeSetRecordsTheModeAndHomesTheCursor) {
  struct Case {
    uint16_t ax;
    uint8_t mode;
    uint8_t columns;
  };
  // Bit 7 of AL asks to keep the screen contents and is not part of the mode: 93h records 13h.
  for (const Case& c :
       {Case{0x0013, 0x13, 40}, Case{0x0003, 3, 80}, Case{0x0093, 0x13, 40}, Case{0x0083, 3, 80}}) {
    machine_.memory().Write8(Far{0x50, 0x40}, 12);
    machine_.memory().Write8(Far{0x51, 0x40}, 7);
    Int(0x10, Regs{.ax = c.ax});
    EXPECT_EQ(machine_.vga().mode(), c.mode) << std::hex << c.ax;
    EXPECT_EQ(Bda(0x49), c.mode);
    EXPECT_EQ(Bda(0x4A), c.columns);
    EXPECT_EQ(Bda(0x50), 0);
    EXPECT_EQ(Bda(0x51), 0);
  }
  // Other video functions change nothing.
  Int(0x10, Regs{.ax = 0x0F13});
  // Still 3 from the last case; the 13h in AL counts only when AH is 0.
  EXPECT_EQ(machine_.vga().mode(), 3);
}

TEST_F(BiosTest, WaitAdvancesTheClockByCxDxMicroseconds) {
  // 12345h splits into CX = 1 and DX = 2345h, which would show swapped halves.
  for (uint32_t delay_us : {0u, 4u, 100'000u, 0x12345u}) {
    const int64_t before = machine_.now_ns();
    const Regs r = Int(0x15, Regs{.ax = 0x8600,
                                  .cx = static_cast<uint16_t>(delay_us >> 16),
                                  .dx = static_cast<uint16_t>(delay_us),
                                  .carry = true});
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(machine_.now_ns() - before, int64_t{delay_us} * 1000) << delay_us;
  }
  const Regs other = Int(0x15, Regs{.ax = 0x8800});
  EXPECT_TRUE(other.carry);
  EXPECT_EQ(other.ah(), 0x86);
}

TEST_F(BiosTest, ReadKeyGivesScanCodeAndCharacter) {
  struct Case {
    uint8_t scan_code;
    uint8_t character;
  };
  const Case cases[] = {{0x1E, 'a'}, {0x10, 'q'},  {0x32, 'm'},  {0x02, '1'},
                        {0x0B, '0'}, {0x1C, 0x0D}, {0x01, 0x1B}, {0x39, ' '},
                        {0x48, 0},   {0x0E, 0},    {0x3B, 0},    {0x1D, 0}};
  for (const Case& c : cases) machine_.bios().StoreKey(c.scan_code);
  for (const Case& c : cases) {
    const Regs r = Int(0x16, Regs{.ax = 0x0000});
    EXPECT_EQ(r.ah(), c.scan_code);
    EXPECT_EQ(r.al(), c.character) << std::hex << int{c.scan_code};
  }
}

TEST_F(BiosTest, KeyBufferHoldsFifteenKeys) {
  // Codes 10h to 1Eh fill the buffer; the last five are dropped without displacing them.
  for (uint8_t i = 0; i < 20; ++i) machine_.bios().StoreKey(static_cast<uint8_t>(0x10 + i));
  EXPECT_EQ(machine_.bios().stored_keys(), pc::Bios::kKeyBufferKeys);
  for (uint8_t i = 0; i < 15; ++i) EXPECT_EQ(Int(0x16, Regs{}).ah(), 0x10 + i);
}

// A key pressed at the third retrace reaches a program waiting in int 16h through IRQ 1 and the
// default keyboard handler; releases are not stored.
TEST_F(BiosTest, ReadKeyWaitsForTheKeyboard) {
  struct PressAtFrame : pc::MachineHost {
    explicit PressAtFrame(pc::Machine& m) : machine(m) {}
    void OnRetrace(uint64_t frame) override {
      if (frame == 3) {
        machine.keyboard().Push(0x1C);
        machine.keyboard().Push(0x9C);
        machine.keyboard().Push(0x39);
      }
    }
    pc::Machine& machine;
  } host(machine_);
  machine_.SetHost(&host);
  Regs r = Int(0x16, Regs{});
  EXPECT_EQ(r.ah(), 0x1C);
  EXPECT_EQ(r.al(), 0x0D);
  EXPECT_GE(machine_.vga().frame(), 3u);
  r = Int(0x16, Regs{});
  EXPECT_EQ(r.ah(), 0x39);
  // host dies with this function, before the fixture's machine, so it must be detached.
  machine_.SetHost(nullptr);
}

}  // namespace

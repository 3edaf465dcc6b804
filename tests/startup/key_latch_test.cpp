#include "startup/key_latch.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/keyboard_controller.h"
#include "platform/pic.h"
#include "tests/startup/startup_fixture.h"

namespace {

class KeyLatchTest : public StartupTest {
 protected:
  KeyLatch& latch() { return Data().startup.keyLatch; }

  // Sends bytes from the keyboard and lets the machine deliver each one's IRQ 1.
  void Keys(std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) machine().keyboard().Push(byte);
    for (int i = 0; i < 64; ++i) pc::Relax();
  }
};

TEST_F(KeyLatchTest, HookSavesTheVectorAndUnhookPutsItBack) {
  const pc::Far bios = machine().Vector(9);
  HookKeyboard();
  EXPECT_EQ(machine().Vector(9), pc::RoutineFar(KeyboardHandler));
  EXPECT_EQ(latch().savedVector, bios);
  UnhookKeyboard();
  EXPECT_EQ(machine().Vector(9), bios);
}

TEST_F(KeyLatchTest, PressAndReleaseLeaveTheBreakCodeAndAcknowledgeThePic) {
  HookKeyboard();
  Keys({0x1C});
  EXPECT_EQ(latch().lastScanCode, 0x1C);
  Keys({0x9C});
  EXPECT_EQ(latch().lastScanCode, 0x9C);
  EXPECT_EQ(machine().pic().in_service(), 0);
  EXPECT_EQ(latch().watchedMask, 0);  // no watched keys, as in the intro
}

TEST_F(KeyLatchTest, ExtendedKeysLeaveTheCodeAfterThePrefix) {
  HookKeyboard();
  Keys({0xE0, 0x48});
  EXPECT_EQ(latch().lastScanCode, 0x48);
  Keys({0xE0, 0xC8});
  EXPECT_EQ(latch().lastScanCode, 0xC8);
}

TEST_F(KeyLatchTest, WatchedKeyStaysSetWhileAnotherKeyComesAndGoes) {
  latch().watchedKeys[0] = 0x2A;  // left shift
  latch().watchedKeys[5] = 0x1D;  // control
  HookKeyboard();
  Keys({0x2A});
  EXPECT_EQ(latch().watchedMask, 0x01);
  Keys({0x1D, 0x1E, 0x9E});
  EXPECT_EQ(latch().watchedMask, 0x21);
  Keys({0xAA});
  EXPECT_EQ(latch().watchedMask, 0x20);
  Keys({0x9D});
  EXPECT_EQ(latch().watchedMask, 0x00);
}

TEST_F(KeyLatchTest, LatchKeepsItsValueAcrossUnhookAndTheBiosGetsKeysAgain) {
  HookKeyboard();
  Keys({0x01, 0x81});
  UnhookKeyboard();
  Keys({0x1E});
  EXPECT_EQ(latch().lastScanCode, 0x81);
  // The platform's own handler took the key into the BIOS buffer: int 16h returns it.
  pc::Regs read;
  pc::Int(0x16, read);
  EXPECT_EQ(read.ah(), 0x1E);
}

}  // namespace

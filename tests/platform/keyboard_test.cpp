#include "platform/keyboard_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pic.h"
#include "tests/platform/device_fixture.h"

namespace {

using pc::Far;

std::vector<uint8_t> received;

uint32_t KeyHandler(uint32_t) {
  received.push_back(pc::In8(0x60));
  pc::Out8(0x20, 0x20);
  return 0;
}

class KeyboardTest : public DeviceTest {
 protected:
  KeyboardTest() {
    received.clear();
    machine().RegisterAt(Far{0, 0x4000}, KeyHandler);
    machine().SetVector(9, Far{0, 0x4000});
  }
};

TEST_F(KeyboardTest, EachByteComesWithItsOwnIrq) {
  for (uint8_t b : {0xE0, 0x48, 0xE0, 0xC8}) machine().keyboard().Push(b);
  for (int i = 0; i < 10; ++i) pc::Relax();
  EXPECT_EQ(received, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
}

TEST_F(KeyboardTest, ByteIsLatchedAtTheFirstMomentAfterThePush) {
  machine().keyboard().Push(0x1C);
  EXPECT_TRUE(received.empty());  // no time has passed
  pc::Relax();
  EXPECT_EQ(received, std::vector<uint8_t>{0x1C});
}

TEST_F(KeyboardTest, NextByteWaitsUntilTheLatchedOneIsRead) {
  pc::Out8(0x21, 0xFA);  // IRQ 1 masked: nobody reads port 60h
  machine().keyboard().Push(0x1E);
  machine().keyboard().Push(0x9E);
  for (int i = 0; i < 5; ++i) pc::Relax();
  EXPECT_EQ(machine().pic().requests(), 0x02);
  EXPECT_EQ(pc::In8(0x60), 0x1E);
  EXPECT_EQ(pc::In8(0x60), 0x1E);  // the buffer holds its byte; the next needs time to come
  pc::Relax();
  EXPECT_EQ(pc::In8(0x60), 0x9E);
  pc::Out8(0x21, 0xF8);  // the one edge that waited is served once
  EXPECT_EQ(received.size(), 1u);
}

}  // namespace

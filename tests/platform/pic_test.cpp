/*
 * Tests the interrupt controller from two sides. Calls on pic() change or read its registers
 * directly, with the test playing the CPU that acknowledges a line. Accesses through pc::In8 and
 * pc::Out8 go through the machine, which also delivers a pending unmasked interrupt to its
 * handler. The handlers log to the shared order vector, so a test that uses them clears it first.
 */
#include "platform/pic.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/device_fixture.h"

namespace {

using pc::Far;

class PicTest : public DeviceTest {
 protected:
  pc::Pic& pic() { return machine().pic(); }
};

TEST_F(PicTest, BootsWithTimerKeyboardAndCascadeEnabled) {
  EXPECT_EQ(pc::In8(0x21), 0xF8);
  pc::Out8(0x21, 0x5A);
  EXPECT_EQ(pc::In8(0x21), 0x5A);
}

TEST_F(PicTest, MaskedRequestWaitsUntilItsLineIsEnabled) {
  pic().Raise(5);
  EXPECT_EQ(pic().Pending(), -1);
  EXPECT_EQ(pic().requests(), 0x20);
  pc::Out8(0x21, 0xF8 & ~0x20);  // the default handler takes it and acknowledges
  EXPECT_EQ(pic().requests(), 0);
  EXPECT_EQ(pic().in_service(), 0);
}

TEST_F(PicTest, LowerNumberWinsAndInServiceHoldsBackEqualAndLowerPriority) {
  struct Case {
    uint8_t in_service_line;
    std::vector<uint8_t> raised;
    int pending;
  };
  const std::vector<Case> cases = {
      {8, {5, 3}, 3},  // nothing in service: the lowest number first
      {3, {5}, -1},    // a lower-priority line waits for the EOI
      {3, {3}, -1},    // the line itself waits too
      {5, {1}, 1},     // a higher-priority line is served over it
      {5, {7, 4}, 4},
  };
  for (const Case& c : cases) {
    // A new machine for each case, so no request or in-service bit carries over.
    pc::Machine machine(BareConfig());
    pc::Pic& p = machine.pic();
    p.WritePort(0x21, 0x00);
    if (c.in_service_line < 8) {
      p.Raise(c.in_service_line);
      p.Acknowledge(c.in_service_line);
    }
    for (uint8_t line : c.raised) p.Raise(line);
    EXPECT_EQ(p.Pending(), c.pending) << "in service " << int{c.in_service_line};
  }
}

TEST_F(PicTest, NonSpecificEoiEndsTheHighestPriorityInService) {
  pic().WritePort(0x21, 0x00);
  pic().Raise(6);
  pic().Acknowledge(6);
  pic().Raise(2);
  pic().Acknowledge(2);
  // Bits 6 and 2: 40h + 04h. The plain EOI clears bit 2, the lower number, and leaves 40h.
  EXPECT_EQ(pic().in_service(), 0x44);
  pic().WritePort(0x20, 0x20);
  EXPECT_EQ(pic().in_service(), 0x40);
  pic().WritePort(0x20, 0x66);  // specific EOI of line 6
  EXPECT_EQ(pic().in_service(), 0x00);
}

TEST_F(PicTest, Ocw3SelectsWhichRegisterPort20hReads) {
  pic().Raise(4);
  pic().Raise(6);
  pic().Acknowledge(6);
  pc::Out8(0x20, 0x0A);
  EXPECT_EQ(pic().ReadPort(0x20), 0x10);
  pc::Out8(0x20, 0x0B);
  EXPECT_EQ(pic().ReadPort(0x20), 0x40);
}

std::vector<uint8_t> order;
template <uint8_t kLine>
uint32_t Record(uint32_t) {
  order.push_back(kLine);
  pc::Out8(0x20, 0x20);
  return 0;
}

TEST_F(PicTest, EdgesMergeWhileRequestedAndWaitWhileInService) {
  order.clear();
  machine().RegisterAt(Far{0, 0x4000}, Record<5>);
  machine().RegisterAt(Far{0x10, 0x4000}, Record<3>);
  machine().SetVector(0x0D, Far{0, 0x4000});
  machine().SetVector(0x0B, Far{0x10, 0x4000});
  // Holds delivery until both lines are requested, so the controller picks the order.
  pc::DisableInterrupts();
  pc::Out8(0x21, 0x00);
  pic().Raise(5);
  pic().Raise(5);  // a second edge before the first is served is the same request
  pic().Raise(3);
  pc::EnableInterrupts();
  EXPECT_EQ(order, (std::vector<uint8_t>{3, 5}));
}

uint32_t NoEoi(uint32_t) {
  order.push_back(5);
  return 0;
}

TEST_F(PicTest, ARequestDuringServiceIsDeliveredAfterTheEoi) {
  order.clear();
  machine().RegisterAt(Far{0, 0x4000}, NoEoi);
  machine().SetVector(0x0D, Far{0, 0x4000});
  pc::Out8(0x21, 0x00);
  pic().Raise(5);
  // Read only to let the machine deliver; the value does not matter.
  pc::In8(0x21);
  pic().Raise(5);
  pc::In8(0x21);
  EXPECT_EQ(order.size(), 1u);
  EXPECT_EQ(pic().requests(), 0x20);
  pc::Out8(0x20, 0x20);
  EXPECT_EQ(order.size(), 2u);
}

}  // namespace

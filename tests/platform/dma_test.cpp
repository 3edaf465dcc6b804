/*
 * Programs the DMA controller through its I/O ports, as a program would, then plays the device's
 * part by pulling bytes with Transfer. Fill puts known bytes into machine memory, Program points a
 * channel at them, and Take collects what the channel delivers until it stops. The tests compare
 * those bytes and the channel's registers, mask and terminal count with what the programming
 * should produce.
 */
#include "platform/dma.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/device_fixture.h"

namespace {

using pc::Far;

class DmaTest : public DeviceTest {
 protected:
  // Programs channel as the intro does: mask, mode, flip-flop, address, count, page, unmask.
  void Program(uint8_t channel, uint32_t linear, uint16_t length, uint8_t mode) {
    // The page ports do not follow channel order: channel 1 uses 83h, channel 2 uses 81h.
    static constexpr uint16_t kPage[] = {0x87, 0x83, 0x81, 0x82};
    // Bit 2 sets the mask for the channel in the low two bits, so nothing moves while the
    // registers are half written.
    pc::Out8(0x0A, 4 + channel);
    pc::Out8(0x0B, mode + channel);
    // A write here resets the flip-flop, so the next byte counts as the low half; otherwise the
    // address halves could be swapped.
    pc::Out8(0x0C, 0);
    pc::Out8(2 * channel, static_cast<uint8_t>(linear));
    pc::Out8(2 * channel, static_cast<uint8_t>(linear >> 8));
    // The register holds the length less one: 3 bytes are written as 2, and a length of 0 would
    // become FFFFh, a full 65,536 bytes.
    pc::Out8(2 * channel + 1, static_cast<uint8_t>(length - 1));
    pc::Out8(2 * channel + 1, static_cast<uint8_t>((length - 1) >> 8));
    pc::Out8(kPage[channel], static_cast<uint8_t>(linear >> 16));
    pc::Out8(0x0A, channel);
  }
  // Stops at the first refused transfer, so a result shorter than n shows that the channel ran out
  // or was masked.
  std::vector<uint8_t> Take(uint8_t channel, int n) {
    std::vector<uint8_t> bytes;
    uint8_t byte;
    for (int i = 0; i < n && machine().dma().Transfer(channel, byte); ++i) bytes.push_back(byte);
    return bytes;
  }
  void Fill(uint32_t linear, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) machine().memory().Data()[linear + i] = bytes[i];
  }
  static constexpr uint8_t kSingleRead = 0x48, kAutoRead = 0x58;
};

TEST_F(DmaTest, RegistersGoThroughTheFlipFlopOnEveryChannel) {
  for (uint8_t channel = 0; channel < 4; ++channel) {
    // The address differs per channel, so a write landing in another channel's registers would
    // show. For channel 1, 23457h splits into page 02h and address 3457h.
    Program(channel, 0x23456 + channel, 0x100, kSingleRead);
    const pc::Dma::Channel& c = machine().dma().channel(channel);
    EXPECT_EQ(c.address, 0x3456 + channel);
    EXPECT_EQ(c.page, 0x02);
    EXPECT_EQ(c.count, 0xFF);
    EXPECT_FALSE(c.masked);
    pc::Out8(0x0C, 0);
    EXPECT_EQ(pc::In8(2 * channel), 0x56 + channel);
    EXPECT_EQ(pc::In8(2 * channel), 0x34);
  }
}

TEST_F(DmaTest, SingleCycleMovesCountPlusOneBytesThenStopsMasked) {
  Fill(0x30000, {1, 2, 3, 4});
  Program(1, 0x30000, 3, kSingleRead);
  EXPECT_EQ(Take(1, 10), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(machine().dma().TerminalCount(1));
  EXPECT_TRUE(machine().dma().channel(1).masked);
  // The low four bits hold one terminal count flag per channel, so channel 1 gives 02h.
  EXPECT_EQ(pc::In8(0x08) & 0x0F, 0x02);
  EXPECT_EQ(pc::In8(0x08) & 0x0F, 0x00);  // reading the status clears it
}

TEST_F(DmaTest, AutoInitialiseReloadsAddressAndCountAtTerminalCount) {
  Fill(0x30000, {7, 8});
  Program(3, 0x30000, 2, kAutoRead);
  EXPECT_EQ(Take(3, 5), (std::vector<uint8_t>{7, 8, 7, 8, 7}));
  EXPECT_FALSE(machine().dma().TerminalCount(3));
  // The count reloads to 1 after each pair, and the fifth byte, the first of the third round,
  // takes it down to 0.
  EXPECT_EQ(machine().dma().channel(3).count, 0);
}

TEST_F(DmaTest, AddressWrapsInsideItsPage) {
  // A transfer crossing 20000h reads the start of page 1, not page 2.
  Fill(0x1FFFE, {0xA1, 0xA2, 0xB1});
  Fill(0x10000, {0xC1});
  Program(1, 0x1FFFE, 3, kSingleRead);
  EXPECT_EQ(Take(1, 3), (std::vector<uint8_t>{0xA1, 0xA2, 0xC1}));
}

TEST_F(DmaTest, MaskedChannelMovesNothing) {
  Program(1, 0x30000, 16, kSingleRead);
  pc::Out8(0x0A, 4 + 1);
  EXPECT_TRUE(Take(1, 1).empty());
  pc::Out8(0x0E, 0);  // clear all masks
  EXPECT_EQ(Take(1, 1).size(), 1u);
  // This port sets all four masks at once; 02h masks channel 1 and opens the others.
  pc::Out8(0x0F, 0x02);
  EXPECT_TRUE(Take(1, 1).empty());
  uint8_t byte;
  // Just channels 0 to 3 exist, so a higher number has to be refused.
  EXPECT_FALSE(machine().dma().Transfer(4, byte));
}

TEST_F(DmaTest, PagesAboveMemoryReadOpenBus) {
  // The transfers still succeed and count down; the missing memory shows just as FFh bytes.
  Program(0, 0xFF0000, 2, kSingleRead);
  EXPECT_EQ(Take(0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
}

}  // namespace

// Time in long runs of DOS services: standing still for as long as a program's own loads take,
// then moving on by each service's PC cost, so a program lost in a huge file still sees its
// retraces (and a host its frames).
#include <gtest/gtest.h>

#include "platform/vga.h"
#include "tests/platform/device_fixture.h"
#include "tests/platform/dos_fixture.h"

namespace {

using pc::Machine;

constexpr int64_t kBytesNs = 1'000'000'000 / Machine::kDiskBytesPerSecond;
constexpr int64_t kByteReadNs = Machine::kServiceNs + kBytesNs;
// A seek to the start and a read of 64 KiB - 1 bytes, as a PC would have spent them.
constexpr int64_t kBigReadNs = 2 * Machine::kServiceNs + 0xFFFF * kBytesNs;
// Big reads that stay just inside the allowance, and what they cost.
constexpr int64_t kFreeBigReads = Machine::kLongServiceRunNs / kBigReadNs;
constexpr int64_t kFreeNs = kFreeBigReads * kBigReadNs;
constexpr int64_t kRetraceNs = 14'268'000;  // 70.086 Hz, to a microsecond

class LongServicesTest : public DosTest {
 protected:
  LongServicesTest() {
    WriteHostFile("BIG.DAT", std::string(64 * 1024, 'x'));
    handle_ = Open("BIG.DAT", 0).ax;
    machine().SetHost(&host_);
  }
  void BigReads(int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      Seek(handle_, 0, 0);
      Transfer(0x3F, handle_, 0xFFFF, pc::Far{0, 0x8000});
    }
  }
  // count reads of one byte each from the start of the file (and a seek before them).
  void ByteReads(int64_t count) {
    Seek(handle_, 0, 0);
    for (int64_t i = 0; i < count; ++i) Transfer(0x3F, handle_, 1);
  }
  RecordingHost host_{machine()};
  uint16_t handle_ = 0;
};

TEST_F(LongServicesTest, TimeStandsStillUntilTheRunOfServicesIsLongThenMovesByEachCost) {
  BigReads(kFreeBigReads);
  EXPECT_EQ(machine().now_ns(), 0);
  EXPECT_TRUE(host_.retraces.empty());
  // The allowance runs out within the first reads; from the one that passes it on, each read
  // moves time by its whole PC cost. (The open made the first service.)
  ByteReads(20'000);
  const int64_t past_allowance =
      2 * Machine::kServiceNs + kFreeNs + 20'000 * kByteReadNs - Machine::kLongServiceRunNs;
  EXPECT_GE(machine().now_ns(), past_allowance);
  EXPECT_LE(machine().now_ns(), past_allowance + kByteReadNs);
  // The retraces of that time reached the host.
  EXPECT_NEAR(static_cast<double>(host_.retraces.size()),
              static_cast<double>(machine().now_ns()) / kRetraceNs, 1.0);
}

TEST_F(LongServicesTest, IdlePointsAndWaitsStartTheCountAgain) {
  for (int round = 0; round < 3; ++round) {
    BigReads(kFreeBigReads);
    machine().Relax();  // the program's loop: time moves by itself here
  }
  EXPECT_EQ(machine().now_ns(), 3 * pc::VirtualPacer::kQuantumNs);
  BigReads(kFreeBigReads);
  pc::Regs wait;
  wait.ax = 0x8600;
  wait.dx = 1;  // a BIOS wait of 1 µs
  machine().Interrupt(0x15, wait);
  BigReads(kFreeBigReads);
  EXPECT_EQ(machine().now_ns(), 3 * pc::VirtualPacer::kQuantumNs + 1000);
  // One more read past the allowance does move it.
  BigReads(1);
  EXPECT_GT(machine().now_ns(), 3 * pc::VirtualPacer::kQuantumNs + 1000);
}

}  // namespace

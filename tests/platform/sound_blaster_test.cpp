#include "platform/sound_blaster.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dma.h"
#include "platform/pic.h"
#include "platform/vga.h"
#include "tests/platform/device_fixture.h"

namespace {

using pc::Far;

class SoundBlasterTest : public DeviceTest {
 protected:
  SoundBlasterTest() {
    machine().SetHost(&host_);
    card().LogWrites();
  }

  pc::SoundBlaster& card() { return *machine().sound_blaster(); }
  // A 1 then a 0 at base + 6 resets the DSP, which leaves AAh to be read; a test that wants a
  // later answer has to take that byte first.
  void Reset() {
    pc::Out8(0x226, 1);
    pc::Out8(0x226, 0);
  }
  void Dsp(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      ASSERT_FALSE(pc::In8(0x22C) & 0x80);
      pc::Out8(0x22C, b);
    }
  }
  // DMA channel 1, single cycle, from linear address 30000h.
  void ProgramDma(uint16_t length) {
    // Channel 1 stays masked while its registers change. Writing 0Ch clears the byte flip-flop, so
    // the pairs that follow are taken low byte first. The count is one less than the length: 256
    // bytes give FFh, 00h. Page 3 with offset 0 makes the address.
    pc::Out8(0x0A, 5);
    pc::Out8(0x0B, 0x49);
    pc::Out8(0x0C, 0);
    pc::Out8(0x02, 0x00);
    pc::Out8(0x02, 0x00);
    pc::Out8(0x03, static_cast<uint8_t>(length - 1));
    pc::Out8(0x03, static_cast<uint8_t>((length - 1) >> 8));
    pc::Out8(0x83, 0x03);
    pc::Out8(0x0A, 1);
  }
  void Play(uint16_t length) {
    ProgramDma(length);
    Dsp({0x14, static_cast<uint8_t>(length - 1), static_cast<uint8_t>((length - 1) >> 8)});
  }
  uint8_t* samples() { return machine().memory().Data() + 0x30000; }

  RecordingHost host_{machine()};
};

TEST_F(SoundBlasterTest, ResetLeavesTheReadyByte) {
  EXPECT_FALSE(pc::In8(0x22E) & 0x80);
  Reset();
  EXPECT_TRUE(pc::In8(0x22E) & 0x80);
  EXPECT_EQ(pc::In8(0x22A), 0xAA);
  EXPECT_FALSE(pc::In8(0x22E) & 0x80);
  pc::Out8(0x226, 0);  // a 0 without a 1 before it is no reset
  EXPECT_FALSE(pc::In8(0x22E) & 0x80);
}

TEST_F(SoundBlasterTest, CommandsSetRateSpeakerAndAnswerTheVersion) {
  Reset();
  pc::In8(0x22A);
  Dsp({0x40, 234, 0xD1, 0xE1});
  EXPECT_EQ(card().time_constant(), 234);
  // The period is 256 minus the time constant, in microseconds: 256 - 234 = 22.
  EXPECT_EQ(card().sample_period_ns(), 22'000);
  EXPECT_TRUE(card().speaker_on());
  EXPECT_EQ(pc::In8(0x22A), 2);
  EXPECT_EQ(pc::In8(0x22A), 1);
  Dsp({0xD3, 0x40, 6});
  EXPECT_FALSE(card().speaker_on());
  EXPECT_EQ(card().sample_period_ns(), 250'000);  // 4,000 Hz
  EXPECT_EQ(card().written(), (std::vector<uint8_t>{0x40, 234, 0xD1, 0xE1, 0xD3, 0x40, 6}));
}

TEST(SoundBlasterLogTest, ACardNotAskedToLogKeepsNoneOfTheBytesWrittenToIt) {
  pc::Machine machine(BareConfig());
  pc::ScopedMachine current(machine);
  // The bytes pair up as command 40h and argument 40h, so the card ends with time constant 40h
  // though it logs nothing.
  for (int i = 0; i < 1000; ++i) pc::Out8(0x22C, 0x40);
  EXPECT_TRUE(machine.sound_blaster()->written().empty());
  EXPECT_EQ(machine.sound_blaster()->time_constant(), 0x40);
}

TEST_F(SoundBlasterTest, TransferPlaysOneByteEverySamplePeriodThenRaisesItsIrq) {
  for (int i = 0; i < 256; ++i) samples()[i] = static_cast<uint8_t>(i ^ 0x5A);
  Reset();
  Dsp({0xD1, 0x40, 234});
  Play(256);
  EXPECT_EQ(card().written(), (std::vector<uint8_t>{0xD1, 0x40, 234, 0x14, 0xFF, 0x00}));
  const int64_t start = machine().now_ns();
  // After 255 periods one byte is still due, so neither the end nor the request on IRQ 5 (bit 20h)
  // may show yet.
  machine().AdvanceTo(start + 255 * 22'000);
  EXPECT_TRUE(card().playing());
  EXPECT_EQ(machine().pic().requests() & 0x20, 0);
  machine().AdvanceTo(start + 256 * 22'000);
  EXPECT_FALSE(card().playing());
  EXPECT_EQ(machine().pic().requests() & 0x20, 0x20);
  ASSERT_EQ(host_.sound.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(host_.sound[i], i ^ 0x5A);
  // Reported at the end of the transfer.
  EXPECT_EQ(host_.sound_reports, std::vector<int64_t>{start + 256 * 22'000});
}

TEST_F(SoundBlasterTest, SpeakerOffPlaysSilenceAtTheSameRate) {
  for (int i = 0; i < 4; ++i) samples()[i] = 0x10;
  Reset();
  Dsp({0x40, 156});  // 100 us a byte
  Play(4);
  machine().AdvanceTo(machine().now_ns() + 400'000);
  // 80h is the midpoint of unsigned 8-bit sound; the samples are 10h, so they can't be mistaken
  // for it.
  EXPECT_EQ(host_.sound, (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80}));
}

TEST_F(SoundBlasterTest, UnacknowledgedInterruptHidesTheNextOne) {
  Reset();
  Dsp({0x40, 234});
  Play(1);
  machine().AdvanceTo(machine().now_ns() + 22'000);
  machine().pic().Acknowledge(5);  // served, but the card was never told
  // This end-of-interrupt frees the PIC, so what holds back the next request is the card's own
  // pending interrupt. Reading 22Eh below clears it.
  machine().pic().WritePort(0x20, 0x20);
  Play(1);
  machine().AdvanceTo(machine().now_ns() + 22'000);
  EXPECT_EQ(machine().pic().requests() & 0x20, 0);
  pc::In8(0x22E);
  Play(1);
  machine().AdvanceTo(machine().now_ns() + 22'000);
  EXPECT_EQ(machine().pic().requests() & 0x20, 0x20);
}

TEST_F(SoundBlasterTest, HaltStopsTheTransferAndAMaskedChannelStallsIt) {
  Reset();
  Dsp({0x40, 234});
  Play(100);
  machine().AdvanceTo(machine().now_ns() + 10 * 22'000);
  Dsp({0xD0});
  machine().AdvanceTo(machine().now_ns() + 1'000'000);
  EXPECT_FALSE(card().playing());
  EXPECT_EQ(machine().pic().requests() & 0x20, 0);
  // The halted transfer never reaches the end at which its bytes would be reported, so a flush
  // hands over the ten already played.
  machine().FlushSound();
  EXPECT_EQ(host_.sound.size(), 10u);

  host_.sound.clear();
  Play(4);
  pc::Out8(0x0A, 5);  // mask channel 1: the card waits for its bytes
  machine().AdvanceTo(machine().now_ns() + 10 * 22'000);
  EXPECT_TRUE(card().playing());
  pc::Out8(0x0A, 1);
  machine().AdvanceTo(machine().now_ns() + 4 * 22'000);
  EXPECT_FALSE(card().playing());
  EXPECT_EQ(host_.sound.size(), 4u);
}

TEST_F(SoundBlasterTest, EachRetraceReportsTheBytesPlayedUpToIt) {
  Reset();
  Dsp({0x40, 234});
  Play(0xFFFF);
  const int64_t start = machine().now_ns();
  // 65,535 bytes at 22 us last about 1.44 s, far beyond three frames, so no report here comes from
  // the end of the transfer.
  machine().AdvanceTo(3 * pc::Vga::kFrameNs);
  ASSERT_EQ(host_.retrace_times_ns.size(), 3u);
  ASSERT_EQ(host_.sound_reports, host_.retrace_times_ns);
  const auto bytes = static_cast<size_t>((host_.retrace_times_ns[2] - start) / 22'000);
  EXPECT_EQ(host_.sound.size(), bytes);
}

// The host gets the card's rate with its bytes, and a second of virtual time holds that many.
TEST_F(SoundBlasterTest, EachReportCarriesTheRateTheTimeConstantSets) {
  const struct {
    uint8_t time_constant;
    uint32_t rate_hz;
  } cases[] = {{234, 45455}, {211, 22222}, {156, 10000}, {0, 3906}, {255, 1'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.time_constant});
    host_.sound.clear();
    host_.sound_rates.clear();
    Reset();
    Dsp({0x40, c.time_constant});
    EXPECT_EQ(card().rate_hz(), c.rate_hz);
    // Transfers of 50,000 bytes one after the other, for a second.
    const int64_t start = machine().now_ns();
    while (machine().now_ns() < start + 1'000'000'000) {
      Play(50'000);
      machine().AdvanceTo(std::min(card().NextWakeNs(), start + 1'000'000'000));
    }
    machine().FlushSound();
    // A byte a period from the first transfer's start: the period is whole microseconds, so
    // the count is the second over it, not the rounded rate.
    EXPECT_EQ(host_.sound.size(), 1'000'000 / (256 - c.time_constant));
    ASSERT_FALSE(host_.sound_rates.empty());
    EXPECT_EQ(host_.sound_rates, std::vector<uint32_t>(host_.sound_rates.size(), c.rate_hz));
  }
}

TEST_F(SoundBlasterTest, ANewTimeConstantFirstReportsWhatPlayedAtTheOldOne) {
  Reset();
  Dsp({0x40, 234});
  Play(100);
  const int64_t start = machine().now_ns();
  machine().AdvanceTo(start + 10 * 22'000);
  // The same constant again (as a program sets it before each block) changes nothing.
  Dsp({0x40, 234});
  EXPECT_TRUE(host_.sound_reports.empty());
  Dsp({0x40, 156});  // 100 us a byte
  EXPECT_EQ(host_.sound.size(), 10u);
  EXPECT_EQ(host_.sound_rates, std::vector<uint32_t>{45455});
  // The next byte was due 22 us on; the other 89 come 100 us apart, and the transfer ends, its
  // interrupt raised, when the new period says.
  const int64_t end = start + 11 * 22'000 + 89 * 100'000;
  machine().AdvanceTo(end - 1);
  EXPECT_TRUE(card().playing());
  EXPECT_EQ(machine().pic().requests() & 0x20, 0);
  machine().AdvanceTo(end);
  EXPECT_FALSE(card().playing());
  EXPECT_EQ(machine().pic().requests() & 0x20, 0x20);
  EXPECT_EQ(host_.sound.size(), 100u);
  EXPECT_EQ(host_.sound_rates, (std::vector<uint32_t>{45455, 10000}));
  EXPECT_EQ(host_.sound_reports.back(), end);
}

pc::MachineConfig WithCard(std::optional<pc::SoundBlasterConfig> card) {
  pc::MachineConfig config = BareConfig();
  config.sound_blaster = card;
  return config;
}

TEST(AbsentCardTest, NothingAnswersWithoutACardOrAtAnotherBase) {
  struct Case {
    std::optional<pc::SoundBlasterConfig> card;
    uint16_t base;
  };
  const std::vector<Case> cases = {{std::nullopt, 0x220}, {pc::SoundBlasterConfig{}, 0x240}};
  for (const Case& c : cases) {
    pc::Machine machine(WithCard(c.card));
    pc::ScopedMachine scope(machine);
    pc::Out8(c.base + 6, 1);
    pc::Out8(c.base + 6, 0);
    for (uint16_t port : {0x0A, 0x0C, 0x0E}) EXPECT_EQ(pc::In8(c.base + port), 0xFF);
  }
}

TEST(CardSettingsTest, TheCardAnswersAtItsBaseAndUsesItsLineAndChannel) {
  pc::Machine machine(WithCard(pc::SoundBlasterConfig{0x240, 7, 3}));
  pc::ScopedMachine scope(machine);
  pc::Out8(0x246, 1);
  pc::Out8(0x246, 0);
  EXPECT_EQ(pc::In8(0x24A), 0xAA);
  EXPECT_EQ(pc::In8(0x22A), 0xFF);
  pc::Out8(0x0B, 0x4B);
  pc::Out8(0x0C, 0);
  // A count of 0 moves one byte, matching the length bytes 0, 0 sent to the DSP below, so one
  // sample period ends the transfer.
  pc::Out8(0x07, 0);
  pc::Out8(0x07, 0);
  pc::Out8(0x0A, 3);
  pc::Out8(0x21, 0xFF);  // keep the request to look at it
  for (uint8_t b : {0x40, 234, 0x14, 0, 0}) pc::Out8(0x24C, b);
  machine.AdvanceTo(machine.now_ns() + 22'000);
  EXPECT_TRUE(machine.dma().TerminalCount(3));
  // Bit 7 is IRQ 7; comparing the whole register also shows that IRQ 5 stayed quiet.
  EXPECT_EQ(machine.pic().requests(), 0x80);
}

}  // namespace

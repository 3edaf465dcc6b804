/*
 * Runs the sound card output on an emulated machine and checks what it leaves in the DMA and
 * interrupt controllers, the vector table, the log of DSP writes and the sound the host captured.
 * StartPlayback sends a first transfer of 2,048 silent bytes from the second block of the buffer;
 * from then on each card interrupt starts a 256-byte block while MixStep fills the other one.
 * PlayFor takes the foreground's part and keeps the mixed bytes, so that they can be compared with
 * the played ones. StopPlayback has to give back the vector and the DOS memory and mask the line.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/pic.h"
#include "platform/sound_blaster.h"
#include "player/mixer.h"
#include "player/sb_output.h"
#include "player/sound_effects.h"
#include "startup/data_segment.h"
#include "startup/key_latch.h"
#include "tests/player/player_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SbOutputTest : public PlayerTest {
 protected:
  explicit SbOutputTest(pc::MachineConfig config = {}) : PlayerTest(std::move(config)) {
    machine().SetHost(&host_);
    // The card is absent under NoCardTest's configuration, hence the test for null.
    if (pc::SoundBlaster* card = machine().sound_blaster()) card->LogWrites();
  }
  // host_ is destroyed before the PlayerTest base, so the machine must let go of the pointer here.
  ~SbOutputTest() override { machine().SetHost(nullptr); }

  void SetUp() override {
    Init();
    s3m::Module m = SimpleModule(2);
    // At speed 1 a row lasts one tick, and tempo 255 makes a tick about 10 ms, so the second note,
    // in row 4, comes after some 40 ms and falls within a short playback.
    m.initial_speed = 1;
    m.initial_tempo = 255;
    m.patterns[0].rows[0][0] = {s3m::Note(3, 1), 1, s3m::kNoVolume, 0, 0};
    m.patterns[0].rows[4][1] = {s3m::Note(4, 1), 1, 30, 0, 0};
    s3m::Instrument in = Sample(Ramp(5000, 7));
    in.loop_end = 5000;
    m.instruments = {in};
    ASSERT_EQ(Load(m), 0);
  }
  // Needs a machine with a card: the pointer isn't checked.
  const Bytes& dsp() { return machine().sound_blaster()->written(); }
  uint16_t FreeParagraphs() { return machine().dos().LargestFreeParagraphs(); }

  // The foreground as the intro runs it: a mixer step before every read of the VGA status
  // register, until the card has played count bytes. mixed_ collects the bytes MixStep wrote,
  // in the order it wrote them.
  void PlayFor(size_t count) {
    for (uint64_t polls = 0; host_.sound.size() < count; ++polls) {
      // The limit turns a card that no longer interrupts into a failure instead of an endless
      // loop. A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_LT(polls, 100'000'000u) << "the card stopped playing";
      const uint16_t before = player().writeIndex;
      MixStep();
      // The index moves on by one when a byte was written at the old position; otherwise the step
      // produced nothing to collect.
      if (player().writeIndex == before + 1)
        mixed_.push_back(pc::Peek8(player().DmaBuffer + before));
      pc::In8(0x3DA);
    }
  }
  // Takes all free memory in front of the arena's free space so that the next block DOS hands
  // out starts at a segment that is `paragraph` modulo 1000h (or, with 0xFFFF, none is left).
  // filler_ is the filler block's segment.
  void AllocateFillerUpTo(uint16_t paragraph) {
    // Allocating one paragraph and freeing it again tells where DOS will put the next block.
    pc::Regs probe{.ax = 0x4800, .bx = 1};
    pc::Int(0x21, probe);
    ASSERT_FALSE(probe.carry);
    const uint16_t first = probe.ax;
    probe = {.ax = 0x4900, .es = first};
    pc::Int(0x21, probe);
    uint16_t target = static_cast<uint16_t>((first & 0xF000) + paragraph);
    while (target <= first + 1) target += 0x1000;
    // DOS keeps a one-paragraph control block in front of each block, hence the - 1. With first =
    // 1234h and paragraph = 7F0h, target is 17F0h and the size 5BBh: the filler ends before 17EFh,
    // the next control block takes 17EFh and the next block starts at 17F0h. A target too close to
    // first moves up by 1000h so that the size stays above zero.
    pc::Regs filler{.ax = 0x4800, .bx = static_cast<uint16_t>(target - first - 1)};
    pc::Int(0x21, filler);
    ASSERT_FALSE(filler.carry);
    ASSERT_EQ(filler.ax, first);
    filler_ = first;
  }

  CaptureHost host_;
  uint16_t filler_ = 0;
  Bytes mixed_;
};

TEST_F(SbOutputTest, StartProgramsTheFirstTransferAndHooksTheLine) {
  ResetDsp();
  SpeakerOn();
  const uint8_t mask = pc::In8(0x21);
  const pc::Far vector = machine().Vector(0x0D);
  StartPlayback();
  const PlayerData& p = player();
  ASSERT_FALSE(p.DmaBuffer.IsNull());
  // D1h turns the speaker on, 40h sets the time constant, and 14h starts 8-bit DMA output with the
  // length less one, low byte first: 07FFh for 2,048 bytes.
  EXPECT_EQ(dsp(), (Bytes{0xD1, 0x40, 0xEA, 0x14, 0xFF, 0x07}));
  // EAh is 234, and 1,000,000 / (256 - 234) is about 45,454 bytes a second.
  EXPECT_EQ(machine().sound_blaster()->time_constant(), 0xEA);
  const pc::Dma::Channel& ch = machine().dma().channel(1);
  const uint32_t first = p.DmaBuffer.Linear() + 0x8000;
  EXPECT_EQ(+ch.base_address, static_cast<uint16_t>(first));
  EXPECT_EQ(+ch.page, first >> 16);
  EXPECT_EQ(+ch.base_count, 2047);
  // The two low bits only name the channel. 18h is a demand-mode read from memory with
  // auto-initialise.
  EXPECT_EQ(+ch.mode & 0xFC, 0x18);
  EXPECT_FALSE(ch.masked);
  EXPECT_EQ(machine().Vector(0x0D), pc::RoutineFar(CardIrqHandler));
  EXPECT_EQ(pc::In8(0x21), mask & ~0x20);
  // The card plays from block 1 while the mixer starts at index 0, in block 0.
  EXPECT_EQ(+p.blockState, 1);
  EXPECT_EQ(+p.writeIndex, 0);
  EXPECT_EQ(+p.blockReady, 1);
  // The buffer is silence: the first transfer plays 80h.
  EXPECT_EQ(pc::Peek8(p.DmaBuffer + 0x87FF), 0x80);

  StopPlayback();
  EXPECT_EQ(dsp().back(), 0xD0);
  EXPECT_EQ(machine().Vector(0x0D), vector);
  // The line ends up masked whatever its bit was before.
  EXPECT_EQ(pc::In8(0x21), mask | 0x20);
  EXPECT_TRUE(p.DmaBuffer.IsNull());
  EXPECT_EQ(+p.blockReady, 0);
}

TEST_F(SbOutputTest, BlocksAlternateAtEachInterrupt) {
  SpeakerOn();
  StartPlayback();
  const uint32_t buffer = player().DmaBuffer.Linear();
  PlayFor(2048);
  // The 2,048-byte transfer has ended: block 0 plays, the mixer fills block 1.
  EXPECT_EQ(+player().writeIndex & 0xFF00, 0x8000);
  EXPECT_EQ(+player().blockState, 0);
  EXPECT_EQ(machine().dma().channel(1).base_address, static_cast<uint16_t>(buffer));
  EXPECT_EQ(machine().dma().channel(1).base_count, 255);
  // The time constant is sent again with every block; 00FFh stands for 256 bytes.
  EXPECT_EQ(Bytes(dsp().end() - 5, dsp().end()), (Bytes{0x40, 0xEA, 0x14, 0xFF, 0x00}));
  PlayFor(2048 + 256);
  // Only the high byte is compared, since the mixer may already have written part of the block.
  EXPECT_EQ(+player().writeIndex & 0xFF00, 0);
  EXPECT_EQ(+player().blockState, 1);
  EXPECT_EQ(machine().dma().channel(1).base_address, static_cast<uint16_t>(buffer + 0x8000));
  EXPECT_EQ(pc::In8(0x21) & 0x20, 0);
  EXPECT_EQ(machine().pic().in_service(), 0) << "the handler sent its end of interrupt";
}

// What the card plays is 2,048 bytes of silence, then the mixer's bytes in the order it wrote
// them, none lost or repeated, wherever DOS put the buffer: the buffer is moved so that no
// transfer crosses a 64 KiB page of the DMA controller.
TEST_F(SbOutputTest, TheCardPlaysSilenceThenEveryMixedByteInOrder) {
  // A segment times 16 gives the linear address. With the buffer at the very start of the DOS
  // block, 790h would put the first transfer at F900h, ending at 10100h, and FFAh would put block
  // 0 at FFA0h, ending at 100A0h; both cross a page.
  const struct {
    const char* where;
    uint16_t paragraph;  // of the DOS block, modulo 1000h
  } placements[] = {{"block 0 at a page start", 0x000},
                    {"block 1 across a page", 0x7F0},
                    {"first transfer across a page", 0x790},
                    {"block 0 across a page", 0xFFA}};
  for (const auto& place : placements) {
    SCOPED_TRACE(place.where);
    host_.sound.clear();
    mixed_.clear();
    const uint16_t free_before = FreeParagraphs();
    AllocateFillerUpTo(place.paragraph);
    SpeakerOn();
    StartPlayback();
    ASSERT_FALSE(player().DmaBuffer.IsNull());
    EXPECT_EQ(+player().dmaBlock.segment & 0xFFF, place.paragraph);
    const uint32_t a = player().DmaBuffer.Linear();
    // The DMA controller counts only the low 16 address bits and would wrap inside the page.
    // Ending exactly at 10000h is still allowed.
    EXPECT_LE((a & 0xFFFF) + 256, 0x10000u);
    EXPECT_LE(((a + 0x8000) & 0xFFFF) + 2048, 0x10000u);

    PlayFor(2048 + 40 * 256);
    // The mixer must be at least as far as the card, or the range compared below would run past
    // the end of mixed_.
    ASSERT_GE(mixed_.size(), host_.sound.size() - 2048);
    EXPECT_EQ(Bytes(host_.sound.begin(), host_.sound.begin() + 2048), Bytes(2048, 0x80));
    const Bytes played(host_.sound.begin() + 2048, host_.sound.end());
    EXPECT_TRUE(played == Bytes(mixed_.begin(), mixed_.begin() + played.size()))
        << "played bytes differ from the mixed ones";
    // Without this check, two equal runs of silence would pass.
    EXPECT_NE(played, Bytes(played.size(), 0x80)) << "the song is heard";
    StopPlayback();
    pc::Regs free_filler{.ax = 0x4900, .es = filler_};
    pc::Int(0x21, free_filler);
    EXPECT_EQ(FreeParagraphs(), free_before);
  }
}

TEST_F(SbOutputTest, StopWhileStoppedChangesNothing) {
  const uint8_t mask = pc::In8(0x21);
  const pc::Far vector = machine().Vector(0x0D);
  const uint16_t free_before = FreeParagraphs();
  StopPlayback();
  SpeakerOn();
  StartPlayback();
  StopPlayback();
  const size_t written = dsp().size();
  StopPlayback();
  EXPECT_EQ(dsp().size(), written);
  EXPECT_EQ(pc::In8(0x21), mask | 0x20);
  EXPECT_EQ(machine().Vector(0x0D), vector);
  EXPECT_EQ(FreeParagraphs(), free_before);
}

TEST_F(SbOutputTest, WithoutRoomForTheBufferNothingPlays) {
  const uint8_t mask = pc::In8(0x21);
  // Asking for FFFFh paragraphs fails, and DOS returns the size of the largest free block in BX.
  pc::Regs regs{.ax = 0x4800, .bx = 0xFFFF};
  pc::Int(0x21, regs);
  // Leaves 4,096 paragraphs, one of them for the control block, so just under 64 KiB can be
  // allocated.
  regs = {.ax = 0x4800, .bx = static_cast<uint16_t>(regs.bx - 4096)};
  pc::Int(0x21, regs);
  ASSERT_FALSE(regs.carry);
  StartPlayback();
  EXPECT_TRUE(player().DmaBuffer.IsNull());
  EXPECT_TRUE(dsp().empty());
  EXPECT_EQ(pc::In8(0x21), mask);
  MixStep();
  EXPECT_EQ(+player().writeIndex, 0);
  StopPlayback();
  EXPECT_EQ(pc::In8(0x21), mask);
}

TEST_F(SbOutputTest, SettingsTheControllersCannotServeStartNothing) {
  for (auto [irq, dma] : {std::pair<uint8_t, uint8_t>{8, 1}, {5, 4}}) {
    player().irqLine = irq;
    player().dmaChannel = dma;
    StartPlayback();
    EXPECT_TRUE(player().DmaBuffer.IsNull());
    EXPECT_TRUE(dsp().empty());
  }
}

TEST_F(SbOutputTest, ProgramBlockRatesChannelsAndLines) {
  ProgramBlock(3000, 256, pc::Far{0x10, 0x2345});
  // A time constant is 256 - 1,000,000 / rate. 3,000 would make it negative; 6 belongs to 4,000,
  // so the rate is held at that.
  EXPECT_EQ(Bytes(dsp().begin(), dsp().begin() + 2), (Bytes{0x40, 6}));
  EXPECT_EQ(Bytes(dsp().end() - 3, dsp().end()), (Bytes{0x14, 0xFF, 0x00}));
  player().dmaChannel = 3;
  // 2345h:0010h is linear 23460h: page 2, address 3460h. A single byte gives the count 0.
  ProgramBlock(44000, 1, pc::Far{0x10, 0x2345});
  const pc::Dma::Channel& ch = machine().dma().channel(3);
  EXPECT_EQ(+ch.page, 0x02);  // through page register 82h
  EXPECT_EQ(+ch.base_address, 0x3460);
  EXPECT_EQ(+ch.base_count, 0);

  player().dmaChannel = 1;
  player().irqLine = 7;
  const uint8_t mask = pc::In8(0x21);
  HookCardIrq();
  EXPECT_EQ(machine().Vector(0x0F), pc::RoutineFar(CardIrqHandler));
  EXPECT_EQ(+player().cardMaskBit, 0x80);
  UnhookCardIrq();
  EXPECT_EQ(pc::In8(0x21), mask | 0x80);
}

TEST_F(SbOutputTest, ResetReachesTheCardAtItsBasePort) {
  ResetDsp();
  // The status has to be read first, because reading 22Ah takes the byte.
  EXPECT_EQ(pc::In8(0x22E) & 0x80, 0x80) << "the ready byte AAh waits at 22Ah";
  EXPECT_EQ(pc::In8(0x22A), 0xAA);
}

class NoCardTest : public SbOutputTest {
 protected:
  NoCardTest() : SbOutputTest(NoCard()) {}
  // Static, because it is called before the base class has been constructed.
  static pc::MachineConfig NoCard() {
    pc::MachineConfig config;
    config.sound_blaster = std::nullopt;
    return config;
  }
  void SetUp() override { Init(); }
};

// The literal is split after \x82 because the following e is a hex digit and would be read as part
// of the escape.
const std::string kCardMessage =
    "Erreur fatale sur DSP:carte absente ou adresse E/S de base erronn\x82"
    "e...";

TEST_F(NoCardTest, SpeakerOnEndsTheProgramWithStatus36) {
  const pc::Far keyboard = machine().Vector(9);
  const int status = machine().Run([] {
    HookKeyboard();
    ResetDsp();
    SpeakerOn();
    // Reached only if SpeakerOn comes back instead of ending the program.
    ADD_FAILURE() << "SpeakerOn returned";
  });
  EXPECT_EQ(status, 36);
  EXPECT_EQ(host_.console, kCardMessage);
  EXPECT_EQ(machine().Vector(9), keyboard);
}

TEST_F(SbOutputTest, AWrongPortEndsPlaybacksStartAndTakesTheHandlersOut) {
  const pc::Far keyboard = machine().Vector(9);
  const pc::Far card = machine().Vector(0x0D);
  const uint8_t mask = pc::In8(0x21);
  const int status = machine().Run([] {
    HookKeyboard();
    Data().player.portByte = 0x40;  // nothing answers at 240h
    StartPlayback();
  });
  EXPECT_EQ(status, 36);
  EXPECT_EQ(host_.console, kCardMessage);
  EXPECT_EQ(machine().Vector(9), keyboard);
  EXPECT_EQ(machine().Vector(0x0D), card);
  // The line is masked again although the program ended inside StartPlayback.
  EXPECT_EQ(pc::In8(0x21), mask | 0x20);
}

}  // namespace

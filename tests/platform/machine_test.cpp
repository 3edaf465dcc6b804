#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dos.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/pic.h"
#include "platform/upper_memory.h"
#include "platform/vga.h"
#include "tests/platform/device_fixture.h"
#include "tests/platform/polling_player.h"

namespace {

using pc::Far;
using pc::Machine;
using pc::VirtualPacer;

// Polls on at the quantum for ever: the clock without the jump.
class SteadyPacer : public pc::Pacer {
 public:
  int64_t IdleTarget(int64_t now_ns, int64_t, bool) override {
    return now_ns + VirtualPacer::kQuantumNs;
  }
};

struct PlayerRun {
  std::vector<uint8_t> sound;
  std::vector<pc::Frame> frames;
  std::vector<int64_t> retrace_times_ns;
  uint64_t status_reads = 0;
  uint64_t handovers = 0;
};

// The player under a scripted host: a key pressed every third retrace and released at the
// next, each byte taken by the default keyboard handler between the card's hand-overs.
PlayerRun RunPlayer(pc::Pacer* pacer, uint64_t frames) {
  Machine machine(BareConfig());
  pc::ScopedMachine scope(machine);
  RecordingHost host(machine, /*capture=*/true);
  host.stop_at = frames;
  host.on_retrace = [&machine](uint64_t frame) {
    if (frame % 3 == 1) machine.keyboard().Push(0x39);
    if (frame % 3 == 2) machine.keyboard().Push(0xB9);
  };
  machine.SetHost(&host);
  machine.SetPacer(pacer);
  polling_player::Start(machine);
  EXPECT_THROW(polling_player::Run(), pc::MachineStop);
  return {host.sound, host.frames, host.retrace_times_ns, polling_player::state.status_reads,
          polling_player::state.handovers};
}

TEST(MachineClockTest, JumpingToEventsChangesNoByteOfSoundOrFrames) {
  SteadyPacer steady;
  VirtualPacer jumping;
  const PlayerRun slow = RunPlayer(&steady, 40);
  const PlayerRun fast = RunPlayer(&jumping, 40);

  // The run is a real one: many blocks handed over, a different picture on most frames.
  ASSERT_GT(slow.handovers, 90u);
  ASSERT_EQ(slow.frames.size(), 40u);
  EXPECT_NE(slow.frames[10].pixels, slow.frames[11].pixels);
  // And the jump did its work: far fewer polls for the same virtual time.
  EXPECT_LT(fast.status_reads * 5, slow.status_reads);

  EXPECT_EQ(fast.handovers, slow.handovers);
  EXPECT_EQ(fast.retrace_times_ns, slow.retrace_times_ns);
  ASSERT_EQ(fast.sound.size(), slow.sound.size());
  EXPECT_TRUE(fast.sound == slow.sound);
  ASSERT_EQ(fast.frames.size(), slow.frames.size());
  for (size_t i = 0; i < slow.frames.size(); ++i) {
    EXPECT_TRUE(fast.frames[i].pixels == slow.frames[i].pixels) << "frame " << i + 1;
  }
}

TEST(MachineClockTest, PlayedBytesAreTheMixedOnesInOrder) {
  VirtualPacer jumping;
  const PlayerRun run = RunPlayer(&jumping, 20);
  // The first block is the buffer's untouched silence; every later block is the mixer's
  // sequence, block after block, with nothing lost or repeated.
  ASSERT_GT(run.sound.size(), 10u * polling_player::kBlockBytes);
  uint32_t noise = 1;
  for (size_t i = polling_player::kBlockBytes; i < run.sound.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    ASSERT_EQ(run.sound[i], static_cast<uint8_t>(noise >> 16)) << "byte " << i;
  }
}

class MachineTest : public DeviceTest {};

TEST_F(MachineTest, IdleAdvancesOneQuantumUntilTheBlockIsFull) {
  EXPECT_EQ(machine().now_ns(), 0);
  for (uint32_t i = 1; i < Machine::kPollsUntilBlockFull; ++i) machine().Idle();
  EXPECT_EQ(machine().now_ns(), int64_t{Machine::kPollsUntilBlockFull - 1} * 1000);
  // The poll that fills the block jumps to the first quantum step at or after the retrace.
  machine().Idle();
  const int64_t retrace = pc::Vga::kFrameNs - pc::Vga::kRetraceNs;
  EXPECT_EQ(machine().now_ns(), (retrace + 999) / 1000 * 1000);
  EXPECT_EQ(machine().vga().frame(), 1u);
}

TEST_F(MachineTest, DeliveredInterruptRestartsTheCountOfPolls) {
  for (uint32_t i = 0; i < Machine::kPollsUntilBlockFull; ++i) machine().Idle();
  EXPECT_EQ(machine().polls_since_handover(), Machine::kPollsUntilBlockFull);
  machine().keyboard().Push(0x1E);
  machine().Relax();  // latches the byte; the default handler takes it
  EXPECT_EQ(machine().polls_since_handover(), 0u);
  EXPECT_EQ(machine().pic().in_service(), 0);
}

// Playback started long after the last interrupt (the intro starts it after its fades): the
// first block gets its polls before time may jump to the end of the transfer.
TEST_F(MachineTest, ATransferStartedWithoutAnInterruptRestartsTheCountOfPolls) {
  for (uint32_t i = 0; i < Machine::kPollsUntilBlockFull; ++i) machine().Idle();
  polling_player::Start(machine());
  EXPECT_EQ(machine().polls_since_handover(), 0u);
  uint16_t mixed = 0;  // of block 0 when the card's interrupt came to start it
  while (polling_player::state.handovers == 0) {
    polling_player::MixStep();
    mixed = polling_player::state.mixed;
    polling_player::InRetrace();
  }
  EXPECT_EQ(mixed, polling_player::kBlockBytes);
}

TEST_F(MachineTest, WaitAdvancesExactlyAndRunsEventsOnTheWay) {
  machine().Wait(pc::Vga::kFrameNs * 3 + 17);
  EXPECT_EQ(machine().now_ns(), pc::Vga::kFrameNs * 3 + 17);
  EXPECT_EQ(machine().vga().frame(), 3u);
}

std::vector<int> delivered;
std::vector<bool> flag_inside;

uint32_t RecordIrq5(uint32_t) {
  delivered.push_back(5);
  flag_inside.push_back(pc::Cpu::Current().interrupt_flag());
  pc::Out8(0x20, 0x20);
  return 0;
}

TEST_F(MachineTest, InterruptsWaitForTheFlagAndRunWithItClear) {
  delivered.clear();
  flag_inside.clear();
  machine().RegisterAt(Far{0, 0x4000}, RecordIrq5);
  machine().SetVector(0x0D, Far{0, 0x4000});
  pc::Out8(0x21, 0xF8 & ~0x20);
  pc::DisableInterrupts();
  machine().pic().Raise(5);
  pc::In8(0x21);
  machine().Relax();
  EXPECT_TRUE(delivered.empty());
  pc::EnableInterrupts();
  EXPECT_EQ(delivered, std::vector<int>{5});
  EXPECT_EQ(flag_inside, std::vector<bool>{false});
  EXPECT_TRUE(machine().interrupt_flag());
}

TEST_F(MachineTest, KeysPushedFromAnotherThreadArriveWhileTheProgramRelaxes) {
  std::atomic<bool> pushed{false};
  std::thread window([&] {
    machine().keyboard().Push(0x1C);
    pushed = true;
  });
  while (!pushed) machine().Relax();
  window.join();
  machine().Relax();
  pc::Regs regs;
  regs.ax = 0x0000;
  machine().Interrupt(0x16, regs);  // the default handler stored the make code
  EXPECT_EQ(regs.ah(), 0x1C);
}

// A wall clock behind the machine: time may not move while the block is full.
class StoppedClockPacer : public pc::Pacer {
 public:
  int64_t IdleTarget(int64_t now_ns, int64_t, bool block_full) override {
    return block_full ? now_ns : now_ns + VirtualPacer::kQuantumNs;
  }
};

TEST_F(MachineTest, AKeyPushedWhileTimeStandsStillArrivesAtTheNextPoll) {
  StoppedClockPacer pacer;
  machine().SetPacer(&pacer);
  for (uint32_t i = 0; i < Machine::kPollsUntilBlockFull; ++i) machine().Idle();
  const int64_t before = machine().now_ns();
  machine().keyboard().Push(0x1C);  // due at once: the buffer was read long ago
  machine().Idle();
  EXPECT_EQ(machine().now_ns(), before);
  EXPECT_EQ(pc::In8(0x60), 0x1C);
  machine().SetPacer(nullptr);
}

uint32_t EndProgram(uint32_t) {
  pc::Terminate(7);
}

TEST(MachineRunTest, RunReturnsTheProgramsStatusAndReportsFaults) {
  Machine machine(BareConfig());
  machine.RegisterAt(Far{0, 0x4000}, EndProgram);
  EXPECT_EQ(machine.Run([] { pc::CallFar(Far{0, 0x4000}, 0); }), 7);
  EXPECT_FALSE(machine.fault());

  Machine faulty(BareConfig());
  EXPECT_EQ(faulty.Run([] { pc::CallFar(Far{0x10, 0x4000}, 0); }), 1);
  ASSERT_TRUE(faulty.fault());
  EXPECT_NE(faulty.fault()->find("4000:0010"), std::string::npos);
}

TEST(MachineLoadTest, AProgramLargerThanFreeMemoryIsRefusedBeforeAnythingIsWritten) {
  pc::MachineConfig config = BareConfig();
  config.memory_kb = 40;  // 8 KiB of arena above DOS: 512 paragraphs
  Machine machine(config);
  const std::vector<uint8_t> small_data(16, 0xAA);
  EXPECT_NO_THROW(machine.LoadProgram(small_data));

  Machine crowded(config);
  const std::vector<uint8_t> large_data(8 * 1024, 0xAA);
  EXPECT_THROW(crowded.LoadProgram(large_data), pc::MachineFault);
  // Nothing landed past the arena's end, at the video memory that follows it here.
  EXPECT_EQ(crowded.memory().Read8(Far{0, crowded.dos().arena_end()}), 0);
}

TEST(UpperMemoryTest, HoldsTheSameVariedPatternOnEveryMachine) {
  Machine a(BareConfig()), b(BareConfig());
  const uint8_t* bytes_a = a.memory().Span(Far{0, pc::kUpperMemorySegment}, 160);
  const uint8_t* bytes_b = b.memory().Span(Far{0, pc::kUpperMemorySegment}, 160);
  EXPECT_TRUE(std::equal(bytes_a, bytes_a + 160, bytes_b));
  // The 80 words give several distinct remainders mod 5 and mod 40.
  std::set<int> mod5, mod40;
  for (int i = 0; i < 80; ++i) {
    const uint16_t word = a.memory().Read16(Far{static_cast<uint16_t>(2 * i), 0xC800});
    mod5.insert(word % 5);
    mod40.insert(word % 40);
  }
  EXPECT_EQ(mod5.size(), 5u);
  EXPECT_GT(mod40.size(), 20u);
}

}  // namespace

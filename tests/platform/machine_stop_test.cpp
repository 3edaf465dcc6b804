// A stop requested from outside the program: from another thread, from a signal handler, or
// before the run. The machine ends at its next safe point whatever the program is busy with,
// a long DOS service included, with the status asked for.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/platform/dos_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough that a busy loop which never sees the stop fails the test instead of hanging it.
constexpr auto kGiveUp = std::chrono::seconds(20);

class MachineStopTest : public DosTest {
 public:
  // What the busy loops below do.
  using DosTest::Open;
  using DosTest::Seek;
  using DosTest::Transfer;
  using DosTest::WriteHostFile;

 protected:
  // Runs busy (one step of a loop that never ends by itself) until the machine stops or kGiveUp
  // passes; returns Run's status, 0 when the loop gave up.
  int RunBusy(const std::function<void()>& step) {
    steps_ = 0;
    return machine().Run([&] {
      const auto give_up = Clock::now() + kGiveUp;
      while (Clock::now() < give_up) {
        step();
        ++steps_;
      }
    });
  }
  uint64_t steps() const { return steps_; }

 private:
  uint64_t steps_ = 0;
};

struct BusyCase {
  const char* name;
  // Prepares the loop's state and returns one step of it.
  std::function<std::function<void()>(MachineStopTest&)> make;
};

class BusyLoopStopTest : public MachineStopTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyLoopStopTest, AStopFromAnotherThreadEndsTheLoop) {
  const std::function<void()> step = GetParam().make(*this);
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    machine().RequestStop(143);
  });
  const int status = RunBusy(step);
  stopper.join();
  EXPECT_EQ(status, 143);
  EXPECT_GT(steps(), 0u);  // the program was running when the stop came
}

// Each loop would run until kGiveUp without the stop.
INSTANTIATE_TEST_SUITE_P(
    Loops, BusyLoopStopTest,
    ::testing::Values(
        BusyCase{"ReadByteByByte",
                 [](MachineStopTest& t) {
                   t.WriteHostFile("BIG.DAT", std::string(64 * 1024, 'x'));
                   const uint16_t handle = t.Open("BIG.DAT", 0).ax;
                   return std::function<void()>([&t, handle] {
                     if (t.Transfer(0x3F, handle, 1).ax == 0) t.Seek(handle, 0, 0);
                   });
                 }},
        BusyCase{"Whole64KiBReads",
                 [](MachineStopTest& t) {
                   t.WriteHostFile("BIG.DAT", std::string(64 * 1024, 'x'));
                   const uint16_t handle = t.Open("BIG.DAT", 0).ax;
                   return std::function<void()>([&t, handle] {
                     t.Seek(handle, 0, 0);
                     t.Transfer(0x3F, handle, 0xFFFF, pc::Far{0, 0x8000});
                   });
                 }},
        BusyCase{"StatusRegisterPolls",
                 [](MachineStopTest&) { return std::function<void()>([] { pc::In8(0x3DA); }); }},
        BusyCase{"Relax",
                 [](MachineStopTest&) { return std::function<void()>([] { pc::Relax(); }); }},
        BusyCase{"BiosWaits",
                 [](MachineStopTest&) {
                   return std::function<void()>([] {
                     pc::Regs regs;
                     regs.ax = 0x8600;
                     regs.dx = 1000;
                     pc::Int(0x15, regs);
                   });
                 }}),
    [](const ::testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

pc::Machine* signalled_machine = nullptr;
void StopOnSignal(int) {
  signalled_machine->RequestStop(130);
}

TEST_F(MachineStopTest, ASignalHandlerStopsAProgramInsideALongRead) {
  WriteHostFile("BIG.DAT", std::string(4096, 'x'));
  const uint16_t handle = Open("BIG.DAT", 0).ax;
  signalled_machine = &machine();
  struct sigaction action {
  }, previous{};
  action.sa_handler = StopOnSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t runner = pthread_self();
  std::thread signaller([runner] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pthread_kill(runner, SIGUSR1);
  });
  const int status = RunBusy([&] {
    if (Transfer(0x3F, handle, 1).ax == 0) Seek(handle, 0, 0);
  });
  signaller.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(status, 130);
  EXPECT_GT(steps(), 0u);
}

TEST_F(MachineStopTest, ARequestBeforeTheRunStopsAtTheFirstSafePointAndTheFirstStatusStands) {
  machine().RequestStop(143);
  machine().RequestStop(130);
  EXPECT_EQ(RunBusy([] { pc::In8(0x3DA); }), 143);
  EXPECT_EQ(steps(), 0u);
  EXPECT_FALSE(machine().terminated());  // switched off: the program's end never ran
}

}  // namespace

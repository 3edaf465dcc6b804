#include "host/window/real_time_pacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace window {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kQuantumNs = pc::VirtualPacer::kQuantumNs;

int64_t Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// Polls as a program filling its block does, from machine time 0, until it reaches until_ns.
int64_t PollUntil(RealTimePacer& pacer, int64_t until_ns) {
  int64_t now = 0;
  while (now < until_ns) {
    const int64_t next = pacer.IdleTarget(now, pc::kNever, false);
    EXPECT_EQ(next, now + kQuantumNs) << "a poll moves time on by one quantum";
    now = next;
  }
  return now;
}

TEST(RealTimePacerTest, PollsMoveAQuantumEachButStayWithinTheLeadOfTheWallClock) {
  RealTimePacer pacer;
  const Clock::time_point start = Clock::now();
  // 20 ms of polls take far less host time than that, so the pacer has to hold them back.
  const int64_t reached = PollUntil(pacer, 20'000'000);
  const int64_t unchecked_ns = RealTimePacer::kPollsPerClockRead * kQuantumNs;
  EXPECT_GE(Since(start),
            reached - RealTimePacer::kMaxLeadNs - RealTimePacer::kPollLeadNs - unchecked_ns);
}

TEST(RealTimePacerTest, AFullBlockSleepsToTheEventAndAWakeEndsTheSleepAtOnce) {
  RealTimePacer pacer;
  const Clock::time_point start = Clock::now();
  constexpr int64_t kEventNs = 30'000'000;
  EXPECT_EQ(pacer.IdleTarget(0, kEventNs, true), kEventNs);
  EXPECT_GE(Since(start), kEventNs);

  // An event a minute away: a wake from another thread (a key) returns well before it.
  std::thread waker([&pacer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pacer.Wake();
  });
  const int64_t woken_at = pacer.IdleTarget(kEventNs, 60'000'000'000, true);
  waker.join();
  EXPECT_LT(woken_at, 30'000'000'000);
  EXPECT_LT(Since(start), 30'000'000'000);
}

// After a sleep to an event, the events that follow within the lead run in the same wake: time
// jumps to them at once instead of waiting for the wall clock.
TEST(RealTimePacerTest, EventsWithinTheLeadRunWithoutASleep) {
  RealTimePacer pacer;
  const Clock::time_point start = Clock::now();
  constexpr int64_t kFirstNs = 30'000'000;
  constexpr int64_t kSecondNs = kFirstNs + RealTimePacer::kMaxLeadNs - 3'000'000;
  EXPECT_EQ(pacer.IdleTarget(0, kFirstNs, true), kFirstNs);
  EXPECT_GE(Since(start), kFirstNs);
  EXPECT_EQ(pacer.IdleTarget(kFirstNs, kSecondNs, true), kSecondNs);
  EXPECT_LT(Since(start), kSecondNs) << "the second event waited for the wall clock";
}

// A key that wakes a sleep within the lead of its event comes in first: time goes on from the
// wall clock, not to the event (a jump would run the event before the key's interrupt).
TEST(RealTimePacerTest, AWakeNearTheEventGoesOnFromTheWallClock) {
  RealTimePacer pacer;
  const Clock::time_point start = Clock::now();
  constexpr int64_t kEventNs = 100'000'000;
  std::atomic<int64_t> woken_at_ns = 0;
  std::thread waker([&] {
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(kEventNs - 6'000'000));
    pacer.Wake();
    woken_at_ns = Since(start);
  });
  const int64_t reached = pacer.IdleTarget(0, kEventNs, true);
  waker.join();
  // A waker held up past the event leaves nothing to tell apart.
  if (woken_at_ns < kEventNs - 2'000'000) {
    EXPECT_LT(reached, kEventNs);
  }
}

TEST(RealTimePacerTest, StopEndsThePollingAndTheSleepsWithTheStatus) {
  for (const bool block_full : {false, true}) {
    RealTimePacer pacer;
    std::thread stopper([&pacer] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pacer.Stop(7);
    });
    int status = -1;
    try {
      for (int64_t now = 0;; now = pacer.IdleTarget(now, 60'000'000'000, block_full)) {
      }
    } catch (const pc::MachineStop& stop) {
      status = stop.status;
    }
    stopper.join();
    EXPECT_EQ(status, 7) << "block_full " << block_full;
  }
}

TEST(RealTimePacerTest, ALongRunOfServicesFollowsTheWallClockAndStops) {
  RealTimePacer pacer;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Behind the wall clock: on to it, whatever the service cost a PC; ahead: time stays.
  EXPECT_GE(pacer.ServiceTarget(0, 50'000), 20'000'000);
  EXPECT_EQ(pacer.ServiceTarget(60'000'000'000, 50'000), 60'000'000'000);
  pacer.Stop(7);
  EXPECT_THROW(pacer.ServiceTarget(0, 50'000), pc::MachineStop);
}

TEST(RealTimePacerTest, PauseHoldsThePollsUntilResumed) {
  RealTimePacer pacer;
  pacer.SetPaused(true);
  std::atomic<bool> resumed = false;
  std::thread resumer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    resumed = true;
    pacer.SetPaused(false);
  });
  // However many polls run without a clock read, one soon waits for the resume.
  int64_t now = 0;
  for (uint32_t i = 0; i <= RealTimePacer::kPollsPerClockRead; ++i) {
    now = pacer.IdleTarget(now, pc::kNever, false);
  }
  EXPECT_TRUE(resumed);
  resumer.join();
}

}  // namespace
}  // namespace window

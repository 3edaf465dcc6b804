// The real-time policy against a clock of the test's own: one that moves on by a step at every
// wait (as the page's clock does between slices, and the wall clock while the machine sleeps)
// and lets the test act at a wait (a key, a pause, a stop).
#include "host/real_time_policy.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace host {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kQuantumNs = pc::VirtualPacer::kQuantumNs;
constexpr int64_t kLead = RealTimePolicy::kMaxLeadNs;

class FakeClock : public RealTimeClock {
 public:
  int64_t NowNs() override { return now_ns; }
  void WaitUntil(int64_t) override {
    if (++waits > 1'000'000) throw std::runtime_error("the policy waits for ever");
    now_ns += step_ns;
    if (at_wait) at_wait();
    woken = false;
  }
  void Wake() override { woken = true; }

  int64_t now_ns = 0;
  int64_t step_ns = kMs;
  int waits = 0;
  bool woken = false;
  std::function<void()> at_wait;
};

class RealTimePolicyTest : public ::testing::Test {
 protected:
  pc::Machine machine_{pc::MachineConfig{}};
  FakeClock clock_;
  RealTimePolicy policy_{machine_, clock_};
};

// The status of the MachineStop that call throws, or -1.
int StopStatus(const std::function<void()>& call) {
  try {
    call();
  } catch (const pc::MachineStop& stop) {
    return stop.status;
  }
  return -1;
}

TEST_F(RealTimePolicyTest, PollsMoveAQuantumEachAndStayWithinTheLeadOfTheClock) {
  int64_t now = 0, furthest_lead = 0;
  while (now < 50 * kMs) {
    const int64_t next = policy_.IdleTarget(now, pc::kNever, false);
    ASSERT_EQ(next, now + kQuantumNs);
    now = next;
    furthest_lead = std::max(furthest_lead, now - clock_.now_ns);
  }
  EXPECT_GT(clock_.waits, 0) << "the polls never waited for the clock";
  // The clock is read once in kPollsPerClockRead polls, which may add that many quanta.
  EXPECT_LE(furthest_lead, kLead + RealTimePolicy::kPollLeadNs +
                               (RealTimePolicy::kPollsPerClockRead + 1) * kQuantumNs);
  EXPECT_GE(furthest_lead, kLead) << "the polls did not use the lead";
}

TEST_F(RealTimePolicyTest, AFullBlockRunsEventsWithinTheLeadAtOnceAndWaitsForLaterOnesToTheEvent) {
  // Within the lead: straight there, no wait.
  EXPECT_EQ(policy_.IdleTarget(0, kLead, true), kLead);
  EXPECT_EQ(clock_.waits, 0);
  // Beyond it: the clock is waited for until it reaches the event itself, so that the events
  // a lead after it run in the same wake.
  EXPECT_EQ(policy_.IdleTarget(kLead, 30 * kMs, true), 30 * kMs);
  EXPECT_EQ(clock_.now_ns, 30 * kMs);
  const int waits = clock_.waits;
  EXPECT_EQ(policy_.IdleTarget(30 * kMs, 30 * kMs + kLead, true), 30 * kMs + kLead);
  EXPECT_EQ(clock_.waits, waits);
  // Nothing due: a millisecond of the clock at a time.
  EXPECT_EQ(policy_.IdleTarget(30 * kMs + kLead, pc::kNever, true), 31 * kMs + kLead);
}

// A jump lands on the headless clock's step at the event (the first quantum step from now at
// or after it), whether it runs at once or after a wait: the polls after the event then fall
// where they fall in a replay of the same keys.
TEST(RealTimePolicyJumpTest, AJumpLandsWhereTheHeadlessClocksJumpLands) {
  const struct {
    const char* name;
    int64_t now, event, expected;
  } cases[] = {
      {"within the lead, between two steps", 0, kLead - 1, kLead},
      {"within the lead, from a time off the millisecond", 1'234, 5 * kMs + 567, 5 * kMs + 1'234},
      {"beyond the lead, after a wait", 0, 30 * kMs + 1, 30 * kMs + kQuantumNs},
      {"sooner than a step", 777, 1'077, 1'777},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine machine{pc::MachineConfig{}};
    FakeClock clock;
    RealTimePolicy policy{machine, clock};
    EXPECT_EQ(policy.IdleTarget(c.now, c.event, true), c.expected);
    EXPECT_EQ(pc::VirtualPacer{}.IdleTarget(c.now, c.event, true), c.expected);
  }
}

TEST_F(RealTimePolicyTest, AKeyEndsAWaitAndForAWhileTheMachineWaitsOnlyToTheLeadsStart) {
  // A key at the third wait: time goes on from the clock, not to the event a second away.
  clock_.at_wait = [this] {
    if (clock_.waits == 3) policy_.Wake();
  };
  EXPECT_EQ(policy_.IdleTarget(0, 1'000 * kMs, true), 3 * kMs);
  EXPECT_EQ(clock_.waits, 3);
  // For kAnswerKeysNs after it, an event is waited for only until a lead before it.
  clock_.at_wait = nullptr;
  EXPECT_EQ(policy_.IdleTarget(3 * kMs, 100 * kMs, true), 100 * kMs);
  EXPECT_EQ(clock_.now_ns, 100 * kMs - kLead);
  // Later, to the event again.
  clock_.now_ns = 3 * kMs + RealTimePolicy::kAnswerKeysNs;
  const int64_t event = clock_.now_ns + 100 * kMs;
  EXPECT_EQ(policy_.IdleTarget(clock_.now_ns, event, true), event);
  EXPECT_EQ(clock_.now_ns, event);
}

TEST_F(RealTimePolicyTest, BiosWaitsLastUntilTheClockReachesTheirEndWhateverTheKeys) {
  clock_.step_ns = 4 * kMs;
  clock_.at_wait = [this] { policy_.Wake(); };
  policy_.WaitUntil(10 * kMs);
  EXPECT_EQ(clock_.waits, 3);
  EXPECT_EQ(clock_.now_ns, 12 * kMs);
}

TEST_F(RealTimePolicyTest, TimeTheMachineFellBehindBeyondTheLagIsGivenUp) {
  constexpr int64_t kLag = RealTimePolicy::kMaxLagNs;
  clock_.now_ns = 2'000 * kMs;  // the host stalled for two seconds
  // The machine catches up by kMaxLagNs at most (and the millisecond nothing due waits).
  EXPECT_EQ(policy_.IdleTarget(0, pc::kNever, true), kLag + kMs);
  EXPECT_EQ(policy_.IdleTarget(kLag + kMs, kLag + 2 * kMs, true), kLag + 2 * kMs);
  EXPECT_EQ(clock_.waits, 1);
  // A long run of services catches up to the clock, by the lag past the service at most.
  clock_.now_ns += 2'000 * kMs;
  constexpr int64_t kCostNs = 50'000;
  EXPECT_EQ(policy_.ServiceTarget(kLag + 2 * kMs, kCostNs), kLag + 2 * kMs + kCostNs + kLag);
}

TEST_F(RealTimePolicyTest, ALongRunOfServicesMovesByEachCostHeldToTheLeadOfTheClock) {
  constexpr int64_t kCostNs = 65 * kMs;  // a read of 64 KiB at a disk's pace
  int64_t now = 0;
  for (int service = 0; service < 100; ++service) {
    const int64_t next = policy_.ServiceTarget(now, kCostNs);
    ASSERT_GE(next, now + kCostNs);
    now = next;
    ASSERT_LE(now - clock_.now_ns, kLead + RealTimePolicy::kPollLeadNs) << "service " << service;
  }
  EXPECT_EQ(now, 100 * kCostNs) << "behind the lead, a service moves by its cost";
  EXPECT_GT(clock_.waits, 0);
}

TEST_F(RealTimePolicyTest, PauseFreezesTheMachinesTimeUntilResumed) {
  policy_.SetPaused(true);
  EXPECT_TRUE(policy_.paused());
  // Paused for a second of the clock: the next look at it waits that second out.
  clock_.at_wait = [this] {
    if (clock_.now_ns == 1'000 * kMs) policy_.SetPaused(false);
  };
  int64_t now = 0;
  for (uint32_t i = 0; i <= RealTimePolicy::kPollsPerClockRead; ++i) {
    now = policy_.IdleTarget(now, pc::kNever, false);
  }
  EXPECT_FALSE(policy_.paused());
  EXPECT_EQ(clock_.now_ns, 1'000 * kMs);
  // The paused second is not the machine's: an event 20 ms on waits for 20 ms more of the clock.
  clock_.at_wait = nullptr;
  EXPECT_EQ(policy_.IdleTarget(now, 20 * kMs, true), 20 * kMs);
  EXPECT_EQ(clock_.now_ns, 1'020 * kMs);
}

// Each case on a machine, a clock and a policy of its own, stopped at the clock's fifth wait.
struct Stopped {
  pc::Machine machine{pc::MachineConfig{}};
  FakeClock clock;
  RealTimePolicy policy{machine, clock};
  Stopped() {
    clock.at_wait = [this] {
      if (clock.waits == 5) policy.Stop(7);
    };
  }
};

TEST(RealTimePolicyStopTest, AStopEndsEveryWaitWithItsStatusAndSwitchesTheMachineOff) {
  const std::pair<const char*, std::function<void(Stopped&)>> cases[] = {
      {"polls",
       [](Stopped& s) {
         int64_t now = 0;
         for (int poll = 0; poll < 10'000'000; ++poll) {
           now = s.policy.IdleTarget(now, pc::kNever, false);
         }
       }},
      {"a wait for a far event", [](Stopped& s) { s.policy.IdleTarget(0, 60'000 * kMs, true); }},
      {"a BIOS wait", [](Stopped& s) { s.policy.WaitUntil(60'000 * kMs); }},
      {"a pause",
       [](Stopped& s) {
         s.policy.SetPaused(true);
         s.policy.IdleTarget(0, pc::kNever, true);
       }},
      // DOS services of 64 KiB each, with no idle point between them: a huge file's load.
      {"a long run of services",
       [](Stopped& s) {
         for (int service = 0; service < 5'000; ++service) s.machine.SpendServiceTime(0xFFFF);
       }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    Stopped s;
    s.machine.SetPacer(&s.policy);
    EXPECT_EQ(StopStatus([&] { run(s); }), 7);
    EXPECT_EQ(s.clock.waits, 5);
    // The machine itself is off: its next safe point throws too.
    EXPECT_EQ(StopStatus([&] { s.machine.CheckStop(); }), 7);
  }
}

}  // namespace
}  // namespace host

#include "host/web/slice_pacer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int64_t kMs = 1'000'000;

// A page whose clock moves on by step at every yield (a tick), and which can act at a yield.
class Page {
 public:
  explicit Page(int64_t step_ns) : step_ns_(step_ns) { pacer_.SetClock(0); }

  web::SlicePacer& pacer() { return pacer_; }
  int64_t clock_ns() const { return clock_ns_; }
  int yields() const { return yields_; }
  void Jump(int64_t ns) { clock_ns_ += ns, pacer_.SetClock(clock_ns_); }
  std::function<void()> at_yield;

 private:
  void Tick() {
    ++yields_;
    clock_ns_ += step_ns_;
    pacer_.SetClock(clock_ns_);
    if (at_yield) at_yield();
  }

  int64_t step_ns_;
  int64_t clock_ns_ = 0;
  int yields_ = 0;
  web::SlicePacer pacer_{[this] { Tick(); }};
};

TEST(SlicePacerTest, AFullBlockWaitsForTheClockToReachTheNextEvent) {
  Page page(3 * kMs);
  // The next event 10 ms on: the machine yields until the clock has passed it, and goes there.
  EXPECT_EQ(page.pacer().IdleTarget(0, 10 * kMs, true), 10 * kMs);
  EXPECT_EQ(page.yields(), 4);  // 3, 6, 9, 12 ms
  // An event the clock has passed already: no yield, straight there.
  EXPECT_EQ(page.pacer().IdleTarget(10 * kMs, 11 * kMs, true), 11 * kMs);
  EXPECT_EQ(page.yields(), 4);
  // Nothing due: a millisecond of the clock at a time.
  const int64_t target = page.pacer().IdleTarget(12 * kMs, pc::kNever, true);
  EXPECT_GE(target, 13 * kMs);
  EXPECT_LE(target, page.clock_ns());
}

TEST(SlicePacerTest, PollsRunAheadOfTheClockByTheLeadAtMost) {
  Page page(kMs / 4);
  int64_t now = 0;
  int64_t furthest_lead = 0;
  for (int poll = 0; poll < 20'000; ++poll) {
    now = page.pacer().IdleTarget(now, pc::kNever, false);
    furthest_lead = std::max(furthest_lead, now - page.clock_ns());
  }
  EXPECT_EQ(now, 20'000 * pc::VirtualPacer::kQuantumNs);  // each poll moves the quantum
  EXPECT_GT(page.yields(), 0);
  // The clock is read once in kPollsPerClockRead + 1 polls, which may add that many quanta.
  EXPECT_LE(furthest_lead, web::SlicePacer::kMaxLeadNs + (web::SlicePacer::kPollsPerClockRead + 1) *
                                                             pc::VirtualPacer::kQuantumNs);
}

TEST(SlicePacerTest, TimeTheMachineFellBehindBeyondTheLagIsGivenUp) {
  Page page(kMs);
  page.Jump(2'000 * kMs);  // the page was busy for two seconds
  // The machine catches up by kMaxLagNs at most, not by the whole two seconds.
  EXPECT_EQ(page.pacer().IdleTarget(0, pc::kNever, true), web::SlicePacer::kMaxLagNs);
  EXPECT_EQ(
      page.pacer().IdleTarget(web::SlicePacer::kMaxLagNs, web::SlicePacer::kMaxLagNs + kMs, true),
      web::SlicePacer::kMaxLagNs + kMs);
}

TEST(SlicePacerTest, AWakeEndsAWaitAtTheNextResume) {
  Page page(kMs);
  page.at_yield = [&page] { page.pacer().Wake(); };
  // A key at the first yield: the wait for the event 100 ms on ends there.
  EXPECT_EQ(page.pacer().IdleTarget(0, 100 * kMs, true), kMs);
  EXPECT_EQ(page.yields(), 1);
}

TEST(SlicePacerTest, BiosWaitsYieldUntilTheClockReachesTheirEnd) {
  Page page(4 * kMs);
  page.pacer().WaitUntil(10 * kMs);
  EXPECT_EQ(page.yields(), 3);
  EXPECT_GE(page.clock_ns(), 10 * kMs);
}

TEST(SlicePacerTest, AStopThrowsAtTheNextIdlePointOrInAWait) {
  {
    Page page(kMs);
    page.pacer().Stop(7);
    try {
      page.pacer().IdleTarget(0, kMs, false);
      FAIL() << "no stop";
    } catch (const pc::MachineStop& stop) {
      EXPECT_EQ(stop.status, 7);
    }
  }
  {
    // Stopped by the page while the machine waits for a far event.
    Page page(kMs);
    page.at_yield = [&page] {
      if (page.yields() == 2) page.pacer().Stop(3);
    };
    EXPECT_THROW(page.pacer().IdleTarget(0, 1'000 * kMs, true), pc::MachineStop);
    EXPECT_EQ(page.yields(), 2);
  }
}

}  // namespace

/*
 * Drives a yielding pacer and a plain VirtualPacer through the same idle points and compares their
 * targets one by one, with a real sleep in between to use up a slice.
 */
#include "host/web/yielding_pacer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The deterministic run's clock: the headless targets for every idle point, whether the host's
// time makes it yield or not.
TEST(YieldingPacerTest, GivesTheHeadlessTargetsAndYieldsOnceASliceHasPassed) {
  int yields = 0;
  web::YieldingPacer pacer([&yields] { ++yields; });
  pc::VirtualPacer headless;
  struct Poll {
    int64_t now, next;
    bool full;
  };
  const Poll polls[] = {{0, 5'000, false},
                        {1'000, 5'000, true},
                        {5'000, pc::kNever, true},
                        {5'000, 9'000'000, true},
                        {9'000'000, 9'000'100, false}};
  for (uint32_t round = 0; round < 2 * web::YieldingPacer::kPollsPerClockRead; ++round) {
    // The sleep comes a quarter of the way through the rounds, so plenty of polls follow in which
    // the elapsed time can be noticed.
    if (round == web::YieldingPacer::kPollsPerClockRead / 2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(web::YieldingPacer::kSliceMs + 5));
    }
    for (const Poll& p : polls) {
      ASSERT_EQ(pacer.IdleTarget(p.now, p.next, p.full), headless.IdleTarget(p.now, p.next, p.full))
          << p.now << " " << p.next << " " << p.full;
    }
  }
  // Only a lower bound holds, since a slow host can use up more slices.
  EXPECT_GE(yields, 1);
  EXPECT_EQ(static_cast<uint64_t>(yields), pacer.yields());
}

}  // namespace

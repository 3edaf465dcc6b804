#include "host/web/page_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(PageClockTest, WaitsYieldUntilThePageHasSetTheClockThatFarOrWokenIt) {
  int yields = 0;
  int64_t page_ms = 500;  // the page's clock has an origin of its own
  web::PageClock* clock_at = nullptr;
  web::PageClock clock([&] {
    ++yields;
    page_ms += 4;
    clock_at->Set(page_ms * kMs);
    if (yields == 6) clock_at->Wake();
  });
  clock_at = &clock;
  EXPECT_EQ(clock.NowNs(), 0);
  clock.Set(page_ms * kMs);  // the first value is the clock's 0
  EXPECT_EQ(clock.NowNs(), 0);

  clock.WaitUntil(10 * kMs);
  EXPECT_EQ(yields, 3);
  EXPECT_EQ(clock.NowNs(), 12 * kMs);
  clock.WaitUntil(5 * kMs);  // passed already: no yield
  EXPECT_EQ(yields, 3);
  // A wake at a yield (a key between slices) ends the wait at the resume.
  clock.WaitUntil(1'000 * kMs);
  EXPECT_EQ(yields, 6);
  // A wake before a wait ends it at once.
  clock.Wake();
  clock.WaitUntil(1'000 * kMs);
  EXPECT_EQ(yields, 6);
  // The clock never goes back.
  clock.Set(0);
  EXPECT_EQ(clock.NowNs(), 24 * kMs);
}

}  // namespace

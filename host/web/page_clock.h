// The page's clock for the real-time policy: the machine runs in slices, and between them the
// browser's event loop runs.
//
// A web page has one thread for its program, and the intro's code is a blocking call stack that
// busy-waits on the retrace. So the machine yields: waiting for the clock, it calls the yield
// function, which suspends the whole call stack and returns to the browser (an Asyncify sleep in
// the page); the page resumes it on its next tick, having moved the clock on by Set. The page's
// clock is the audio clock where sound plays, else the display's, and stands still while the
// page is hidden.
#pragma once

#include <cstdint>
#include <functional>

#include "host/real_time_policy.h"

namespace web {

class PageClock : public host::RealTimeClock {
 public:
  using Yield = std::function<void()>;

  // yield returns when the page lets the machine run on.
  explicit PageClock(Yield yield) : yield_(std::move(yield)) {}

  // The page's clock in nanoseconds, from any origin; it only moves forward. Its first value
  // is this clock's 0, which it reads until then.
  void Set(int64_t page_ns);

  int64_t NowNs() override { return now_ns_; }
  // Yields until the page has set the clock to until_ns or woken it.
  void WaitUntil(int64_t until_ns) override;
  // Called between slices: the wait ends at the next resume.
  void Wake() override { woken_ = true; }

 private:
  Yield yield_;
  bool started_ = false;
  int64_t origin_ns_ = 0;  // the page's clock at this clock's 0
  int64_t now_ns_ = 0;
  bool woken_ = false;
};

}  // namespace web

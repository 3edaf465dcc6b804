#include "host/web/page_clock.h"

#include <algorithm>

namespace web {

void PageClock::Set(int64_t page_ns) {
  if (!started_) {
    started_ = true;
    origin_ns_ = page_ns;
  }
  now_ns_ = std::max(now_ns_, page_ns - origin_ns_);
}

void PageClock::WaitUntil(int64_t until_ns) {
  while (!woken_ && now_ns_ < until_ns) yield_();
  woken_ = false;
}

}  // namespace web

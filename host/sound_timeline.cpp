#include "host/sound_timeline.h"

namespace host {

namespace {

constexpr int64_t kSecondNs = 1'000'000'000;

}  // namespace

void SoundTimeline::Begin(int64_t origin_ns) {
  origin_ns_ = origin_ns;
  begun_ = true;
  written_ = 0;
}

uint64_t SoundTimeline::SampleAt(int64_t ns) const {
  // In whole seconds and the rest, so that no product overflows however long the run.
  const uint64_t since = static_cast<uint64_t>(ns - origin_ns_);
  const uint64_t seconds = since / kSecondNs, rest = since % kSecondNs;
  return seconds * rate_hz_ + (rest * rate_hz_ + kSecondNs / 2) / kSecondNs;
}

void SoundTimeline::Add(std::span<const uint8_t> bytes, int64_t period_ns, int64_t last_ns,
                        std::vector<uint8_t>& track) {
  if (!begun_ || bytes.empty()) return;
  int64_t at_ns = last_ns - static_cast<int64_t>(bytes.size() - 1) * period_ns;
  for (const uint8_t byte : bytes) {
    const int64_t from_ns = at_ns;
    at_ns += period_ns;
    if (at_ns <= origin_ns_) continue;
    if (from_ns >= origin_ns_) {
      const uint64_t first = SampleAt(from_ns);
      if (first > written_) track.insert(track.end(), first - written_, kIdle);
      written_ = std::max(written_, first);
    }
    const uint64_t end = SampleAt(at_ns);
    if (end > written_) track.insert(track.end(), end - written_, byte);
    written_ = std::max(written_, end);
  }
}

void SoundTimeline::Until(int64_t end_ns, std::vector<uint8_t>& track) {
  if (!begun_ || end_ns <= origin_ns_) return;
  const uint64_t end = SampleAt(end_ns);
  if (end > written_) track.insert(track.end(), end - written_, kIdle);
  written_ = std::max(written_, end);
}

}  // namespace host

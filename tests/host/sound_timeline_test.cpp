#include "host/sound_timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::SoundTimeline;

constexpr uint8_t kIdle = SoundTimeline::kIdle;
constexpr int64_t kMs = 1'000'000;

std::vector<uint8_t> Ramp(size_t n, uint8_t first) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// A track at 1,000 Hz (one sample a millisecond), from machine time 10 ms.
struct Track {
  SoundTimeline timeline{1000};
  std::vector<uint8_t> samples;
  Track() { timeline.Begin(10 * kMs); }
  // bytes one millisecond apart, the first at first_ms.
  void Add(const std::vector<uint8_t>& bytes, int64_t first_ms) {
    timeline.Add(bytes, kMs, (first_ms + static_cast<int64_t>(bytes.size()) - 1) * kMs, samples);
  }
};

TEST(SoundTimelineTest, BytesLandAtTheirTimeWithTheCardsSilenceBeforeAndBetween) {
  Track track;
  track.Add(Ramp(3, 1), 15);   // the card starts 5 ms into the recording
  track.Add(Ramp(2, 10), 20);  // and plays again after 2 ms of nothing
  track.timeline.Until(25 * kMs, track.samples);
  const std::vector<uint8_t> expected = {kIdle, kIdle, kIdle, kIdle, kIdle, 1,     2,    3,
                                         kIdle, kIdle, 10,    11,    kIdle, kIdle, kIdle};
  EXPECT_EQ(track.samples, expected);
  EXPECT_EQ(track.timeline.samples(), expected.size());
}

TEST(SoundTimelineTest, BytesBeforeTheOriginAreLeftOutAndNothingIsPlacedBeforeBegin) {
  SoundTimeline timeline(1000);
  std::vector<uint8_t> samples;
  timeline.Add(Ramp(4, 1), kMs, 4 * kMs, samples);
  timeline.Until(50 * kMs, samples);
  EXPECT_TRUE(samples.empty());
  Track track;
  track.Add(Ramp(6, 1), 7);  // 7 to 12 ms: the first three before the origin
  EXPECT_EQ(track.samples, (std::vector<uint8_t>{4, 5, 6}));
}

// The track's rate a little above the card's (45,455 Hz for a card's 45,454.5): every byte is
// kept, in order, now and then held for a second sample, and the track stays on the machine's
// time within one sample however long the card plays.
TEST(SoundTimelineTest, ATrackAboveTheCardsRateKeepsEveryByteAndKeepsTime) {
  SoundTimeline timeline(45455);
  timeline.Begin(0);
  std::vector<uint8_t> samples;
  constexpr int64_t kPeriodNs = 22'000;
  constexpr size_t kBlock = 256, kBlocks = 4000;  // 22.5 s
  std::vector<uint8_t> played;
  for (size_t b = 0; b < kBlocks; ++b) {
    const std::vector<uint8_t> bytes = Ramp(kBlock, static_cast<uint8_t>(b * 7));
    played.insert(played.end(), bytes.begin(), bytes.end());
    const int64_t last_ns = static_cast<int64_t>((b + 1) * kBlock - 1) * kPeriodNs;
    timeline.Add(bytes, kPeriodNs, last_ns, samples);
  }
  // Each sample is the next byte played or, held, the one before it (no two bytes in a row are
  // alike here).
  size_t next = 0, held = 0;
  for (const uint8_t sample : samples) {
    if (next < played.size() && sample == played[next]) {
      ++next;
    } else {
      ASSERT_GT(next, 0u);
      ASSERT_EQ(sample, played[next - 1]) << "at byte " << next;
      ++held;
    }
  }
  EXPECT_EQ(next, played.size());
  EXPECT_EQ(samples.size(), played.size() + held);
  EXPECT_LE(held, played.size() / 90000 + 2);
  const double track_s = static_cast<double>(samples.size()) / 45455;
  const double card_s = static_cast<double>(played.size()) * kPeriodNs / 1e9;
  EXPECT_NEAR(track_s, card_s, 1.0 / 45455);
}

TEST(SoundTimelineTest, ACardAtHalfTheTracksRateHoldsEachByteForTwoSamples) {
  SoundTimeline timeline(2000);
  timeline.Begin(0);
  std::vector<uint8_t> samples;
  timeline.Add(Ramp(3, 1), kMs, 3 * kMs, samples);  // bytes at 1, 2 and 3 ms
  EXPECT_EQ(samples, (std::vector<uint8_t>{kIdle, kIdle, 1, 1, 2, 2, 3, 3}));
}

}  // namespace

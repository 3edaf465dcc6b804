// The card's bytes on the machine's timeline: a sound track at one rate whose sample k stands
// for the time origin + k / rate, each byte at the samples of the time it played, the card's
// idle level wherever it played nothing (before it starts, between transfers). A video's
// sound then keeps time with its picture however long the card is silent, within one sample.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

class SoundTimeline {
 public:
  // What an 8-bit unsigned output carries while the card plays nothing.
  static constexpr uint8_t kIdle = 0x80;

  explicit SoundTimeline(uint32_t rate_hz) : rate_hz_(rate_hz) {}

  // Sample 0 stands for machine time origin_ns; nothing is placed before Begin.
  void Begin(int64_t origin_ns);
  bool begun() const { return begun_; }

  // Bytes the card played one period_ns apart, the last at last_ns: appends to track the
  // samples up to the last byte's end, idle ones first where the card was silent. A byte holds
  // the samples from its time to the next byte's: at the track's rate one each, and where the
  // track's rate is a little above the card's, now and then two. Bytes before the origin, and
  // at a card's rate above the track's the bytes no sample falls on, are left out.
  void Add(std::span<const uint8_t> bytes, int64_t period_ns, int64_t last_ns,
           std::vector<uint8_t>& track);
  // Appends idle samples up to machine time end_ns, where the track has not reached it.
  void Until(int64_t end_ns, std::vector<uint8_t>& track);

  uint64_t samples() const { return written_; }

 private:
  // The sample that stands for machine time ns (at or after the origin), to the nearest.
  uint64_t SampleAt(int64_t ns) const;

  uint32_t rate_hz_;
  int64_t origin_ns_ = 0;
  bool begun_ = false;
  uint64_t written_ = 0;
};

}  // namespace host

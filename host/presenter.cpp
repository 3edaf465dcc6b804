#include "host/presenter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/dac_colour.h"

namespace host {

namespace {

constexpr int kEncodeSteps = 16384;  // linear light in steps finer than one 8-bit level

// The sRGB curve: 8-bit component to linear light in [0, 1], and back, rounded to nearest.
struct Curve {
  std::array<float, 256> linear{};
  std::array<uint8_t, kEncodeSteps + 1> encode{};
  Curve() {
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      linear[v] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i <= kEncodeSteps; ++i) {
      const double l = static_cast<double>(i) / kEncodeSteps;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      encode[i] = static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    }
  }
};

const Curve& TheCurve() {
  static const Curve curve;
  return curve;
}

}  // namespace

void FrameToArgb(const pc::Frame& frame, std::vector<uint32_t>& argb) {
  std::array<uint32_t, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[i] = 0xFF000000u | uint32_t{DacTo8Bit(frame.dac[i * 3])} << 16 |
                 uint32_t{DacTo8Bit(frame.dac[i * 3 + 1])} << 8 | DacTo8Bit(frame.dac[i * 3 + 2]);
  }
  argb.resize(frame.pixels.size());
  for (size_t i = 0; i < frame.pixels.size(); ++i) argb[i] = palette[frame.pixels[i]];
}

void Presenter::Add(const pc::Frame& frame) {
  Stood stood{static_cast<int64_t>(frame.number) * pc::Vga::kFrameNs, {}};
  // A recycled picture from the frames that no longer count saves an allocation a retrace.
  if (frames_.size() > 4) {
    stood.picture = std::move(frames_.front().picture);
    frames_.pop_front();
  }
  stood.picture.width = frame.width;
  stood.picture.height = frame.height;
  stood.picture.number = frame.number;
  FrameToArgb(frame, stood.picture.argb);
  frames_.push_back(std::move(stood));
}

int64_t Presenter::latest_end_ns() const {
  return frames_.empty() ? 0 : frames_.back().start_ns + pc::Vga::kFrameNs;
}

const ShownPicture& Presenter::Present(int64_t now_ns) {
  // The newest frame seen by now_ns; those before it that stood within the integration time.
  size_t newest = frames_.size();
  while (newest > 0 && frames_[newest - 1].start_ns > now_ns) --newest;
  if (newest == 0) {
    blended_ = false;
    if (!frames_.empty()) shown_ = frames_.front().picture;
    return shown_;
  }
  const ShownPicture& latest = frames_[newest - 1].picture;
  const int64_t from_ns = now_ns - kIntegrationNs;
  struct Weighted {
    const uint32_t* argb;
    float weight;
  };
  std::vector<Weighted> parts;
  int64_t end_ns = now_ns;
  for (size_t i = newest; i-- > 0 && end_ns > from_ns;) {
    const Stood& stood = frames_[i];
    const ShownPicture& p = stood.picture;
    if (p.width != latest.width || p.height != latest.height) break;  // a new mode starts anew
    const int64_t start_ns = std::max(stood.start_ns, from_ns);
    if (end_ns > start_ns)
      parts.push_back({p.argb.data(), static_cast<float>(end_ns - start_ns) / kIntegrationNs});
    end_ns = stood.start_ns;
  }
  // Weighted within the time they cover: before the first frame, or across a change of mode,
  // the frames since count alone.
  // Frames that no longer reach the integration time of any later refresh.
  while (newest > 1 && frames_[1].start_ns <= from_ns) {
    frames_.pop_front();
    --newest;
  }

  shown_.width = latest.width;
  shown_.height = latest.height;
  shown_.number = latest.number;
  blended_ = !raw_ && parts.size() > 1;
  if (!blended_) {
    shown_.argb = latest.argb;
    return shown_;
  }
  float total = 0;
  for (const Weighted& part : parts) total += part.weight;
  for (Weighted& part : parts) part.weight /= total;
  const Curve& curve = TheCurve();
  shown_.argb.resize(latest.argb.size());
  for (size_t i = 0; i < shown_.argb.size(); ++i) {
    const uint32_t first = parts[0].argb[i];
    bool same = true;
    for (size_t k = 1; k < parts.size(); ++k) same = same && parts[k].argb[i] == first;
    if (same) {
      shown_.argb[i] = first;
      continue;
    }
    uint32_t out = 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8) {
      float light = 0;
      for (const Weighted& part : parts)
        light += part.weight * curve.linear[part.argb[i] >> shift & 0xFF];
      // Light is never below 0: adding a half and truncating rounds to nearest.
      const int step = std::min(static_cast<int>(light * kEncodeSteps + 0.5f), kEncodeSteps);
      out |= uint32_t{curve.encode[step]} << shift;
    }
    shown_.argb[i] = out;
  }
  return shown_;
}

}  // namespace host

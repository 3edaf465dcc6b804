#include "host/presenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/dac_colour.h"

namespace host {

namespace {

// Linear light in 13 bits, finer than one step of the 8-bit curve at every level. A palette
// entry's light is three such fields 21 bits apart in one word (red, green, blue from the top):
// times a weight of at most 256 and summed over the frames, each field stays within its 21 bits,
// so one multiply weighs a colour and one add mixes it.
constexpr int kLightBits = 13;
constexpr int kLightMax = (1 << kLightBits) - 1;
constexpr int kFieldBits = 21;
constexpr int kWeightBits = 8;
constexpr uint32_t kWeightTotal = 1u << kWeightBits;  // the weights of a mix add up to this
constexpr uint64_t kFieldMask = (1u << kLightBits) - 1;
// A half of the weight total in each field: the mix is rounded to nearest.
constexpr uint64_t kHalfInFields = (uint64_t{kWeightTotal / 2} << 2 * kFieldBits) |
                                   (uint64_t{kWeightTotal / 2} << kFieldBits) | kWeightTotal / 2;
static_assert(uint64_t{kLightMax} * kWeightTotal + kWeightTotal / 2 < (uint64_t{1} << kFieldBits));
static_assert(3 * kFieldBits <= 64);

// The sRGB curve: each DAC level (as its 8-bit component) to linear light, and linear light
// back to the 8-bit component, rounded to nearest.
struct Curve {
  std::array<uint16_t, 64> light{};
  std::array<uint8_t, kLightMax + 1> encode{};
  Curve() {
    for (int level = 0; level < 64; ++level) {
      const double c = DacTo8Bit(static_cast<uint8_t>(level)) / 255.0;
      const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      light[level] = static_cast<uint16_t>(std::lround(l * kLightMax));
    }
    for (int i = 0; i <= kLightMax; ++i) {
      const double l = static_cast<double>(i) / kLightMax;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      encode[i] = static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    }
  }
};

const Curve& TheCurve() {
  static const Curve curve;
  return curve;
}

// A row of each frame of a mix, the newest first, with its palette as shown and in light.
template <size_t kMostParts>
struct MixedRow {
  std::array<const uint8_t*, kMostParts> pixels;
  std::array<const uint32_t*, kMostParts> argb;
  std::array<const uint64_t*, kMostParts> weighted;
};

// The row's pixels mixed from n frames: a colour every frame has there is shown as it is.
template <size_t n, typename Row>
void MixRow(const Row& row, uint32_t* out, size_t width) {
  const uint8_t* encode = TheCurve().encode.data();
  for (size_t x = 0; x < width; ++x) {
    const uint32_t first = row.argb[0][row.pixels[0][x]];
    bool same = true;
    for (size_t k = 1; k < n; ++k) same = same && row.argb[k][row.pixels[k][x]] == first;
    if (same) {
      out[x] = first;
      continue;
    }
    uint64_t light = 0;
    for (size_t k = 0; k < n; ++k) light += row.weighted[k][row.pixels[k][x]];
    out[x] = 0xFF000000u |
             uint32_t{encode[light >> (2 * kFieldBits + kWeightBits) & kFieldMask]} << 16 |
             uint32_t{encode[light >> (kFieldBits + kWeightBits) & kFieldMask]} << 8 |
             encode[light >> kWeightBits & kFieldMask];
  }
}

}  // namespace

void FrameToArgb(const pc::Frame& frame, std::vector<uint32_t>& argb) {
  std::array<uint32_t, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[i] = DacToArgb(&frame.dac[i * 3]);
  argb.resize(frame.pixels.size());
  for (size_t i = 0; i < frame.pixels.size(); ++i) argb[i] = palette[frame.pixels[i]];
}

void Presenter::Add(const pc::Frame& frame) {
  Stood stood;
  // A recycled frame from those that no longer count saves an allocation a retrace.
  if (frames_.size() > 4) {
    stood = std::move(frames_.front());
    frames_.erase(frames_.begin());
  }
  stood.start_ns = static_cast<int64_t>(frame.number) * pc::Vga::kFrameNs;
  stood.serial = ++added_;
  stood.number = frame.number;
  stood.width = frame.width;
  stood.height = frame.height;
  stood.pixels.assign(frame.pixels.begin(), frame.pixels.end());
  const Curve& curve = TheCurve();
  for (int i = 0; i < 256; ++i) {
    const uint8_t* rgb = &frame.dac[i * 3];
    stood.argb[i] = DacToArgb(rgb);
    stood.light[i] = uint64_t{curve.light[rgb[0] & 0x3F]} << 2 * kFieldBits |
                     uint64_t{curve.light[rgb[1] & 0x3F]} << kFieldBits |
                     curve.light[rgb[2] & 0x3F];
  }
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
    if (!frames_.empty()) {
      ShowFrame(frames_.front());
      shown_recipe_ = {raw_, 1, {frames_.front().serial}, {}};
    }
    return shown_;
  }
  const Stood& latest = frames_[newest - 1];
  const int64_t from_ns = now_ns - kIntegrationNs;
  Parts parts{};
  Recipe recipe{raw_};
  int64_t end_ns = now_ns;
  for (size_t i = newest; i-- > 0 && end_ns > from_ns && recipe.count < kMostParts;) {
    const Stood& stood = frames_[i];
    if (stood.width != latest.width || stood.height != latest.height) break;  // a new mode
    const int64_t start_ns = std::max(stood.start_ns, from_ns);
    if (end_ns > start_ns) {
      parts[recipe.count] = &stood;
      recipe.serials[recipe.count] = stood.serial;
      recipe.stood_ns[recipe.count++] = end_ns - start_ns;
    }
    end_ns = stood.start_ns;
  }
  // Weighted within the time they cover: before the first frame, or across a change of mode,
  // the frames since count alone.
  blended_ = !raw_ && recipe.count > 1;
  if (!blended_) {  // the latest frame alone (raw, or the only one), for whatever time it stood
    parts[0] = &latest;
    recipe = {raw_, 1, {latest.serial}, {}};
  }
  if (recipe != shown_recipe_) {
    if (blended_) {
      Mix(parts, recipe);
    } else {
      ShowFrame(latest);
    }
    shown_recipe_ = recipe;
  }
  // Frames that no longer reach the integration time of any later refresh (the parts point
  // into frames_: only once the picture is made).
  size_t gone = 0;
  while (gone + 1 < newest && frames_[gone + 1].start_ns <= from_ns) ++gone;
  frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(gone));
  return shown_;
}

void Presenter::ShowFrame(const Stood& stood) {
  shown_.width = stood.width;
  shown_.height = stood.height;
  shown_.number = stood.number;
  shown_.argb.resize(stood.pixels.size());
  for (size_t i = 0; i < stood.pixels.size(); ++i) shown_.argb[i] = stood.argb[stood.pixels[i]];
}

void Presenter::Mix(const Parts& parts, const Recipe& recipe) {
  const Stood& latest = *parts[0];
  shown_.width = latest.width;
  shown_.height = latest.height;
  shown_.number = latest.number;
  shown_.argb.resize(latest.pixels.size());

  // Each frame's weight in 256ths of the time, rounded, what is left to the newest;
  // each frame's palette in linear light times its weight, the half for rounding in the first.
  int64_t total_ns = 0;
  for (size_t k = 0; k < recipe.count; ++k) total_ns += recipe.stood_ns[k];
  const size_t n = recipe.count;
  std::array<std::array<uint64_t, 256>, kMostParts> weighted;
  MixedRow<kMostParts> row{};
  bool same_palettes = true;
  uint32_t given = 0;
  for (size_t k = n; k-- > 0;) {
    const Stood& stood = *parts[k];
    const auto weight =
        k == 0
            ? kWeightTotal - given
            : static_cast<uint32_t>((recipe.stood_ns[k] * kWeightTotal + total_ns / 2) / total_ns);
    given += weight;
    for (int i = 0; i < 256; ++i)
      weighted[k][i] = stood.light[i] * weight + (k == 0 ? kHalfInFields : 0);
    row.weighted[k] = weighted[k].data();
    row.argb[k] = stood.argb.data();
    same_palettes = same_palettes && stood.argb == latest.argb;
  }

  const auto width = static_cast<size_t>(latest.width);
  for (size_t y = 0; y < static_cast<size_t>(latest.height); ++y) {
    bool same_rows = same_palettes;
    for (size_t k = 0; k < n; ++k) {
      row.pixels[k] = &parts[k]->pixels[y * width];
      same_rows = same_rows && std::memcmp(row.pixels[k], row.pixels[0], width) == 0;
    }
    uint32_t* out = &shown_.argb[y * width];
    if (same_rows) {  // every frame has this row: it is shown as it is
      for (size_t x = 0; x < width; ++x) out[x] = latest.argb[row.pixels[0][x]];
    } else if (n == 2) {
      MixRow<2>(row, out, width);
    } else {
      MixRow<3>(row, out, width);
    }
  }
}

}  // namespace host

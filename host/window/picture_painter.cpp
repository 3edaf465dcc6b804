#include "host/window/picture_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace window {

namespace {

// a and b mixed with weight/256 of b, each channel rounded; red and blue go together in one
// multiply, 16 bits apart, and green in another.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight) {
  // Weight runs from 0 to 256 inclusive, and 256 gives exactly b. Mixing 0 and 255 at weight 128
  // gives (255 * 128 + 128) >> 8 = 128.
  const uint32_t keep = 256 - weight;
  const uint32_t red_blue =
      ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8 & 0xFF00FFu;
  const uint32_t green = ((a & 0xFF00u) * keep + (b & 0xFF00u) * weight + 0x8000u) >> 8 & 0xFF00u;
  return 0xFF000000u | red_blue | green;
}

// One channel of Mix: at most 255 * 256 + 128, the sum fits 16 bits.
inline uint8_t MixByte(uint8_t a, uint8_t b, uint16_t keep, uint16_t weight) {
  return static_cast<uint8_t>(static_cast<uint16_t>(a * keep + b * weight + 128) >> 8);
}

// bytes of a and b mixed as Mix mixes pixels, byte by byte: each channel is mixed on its own
// and never carries into the next, so a row gives the same, and this form (blocks of a fixed
// length, pointers that do not overlap, 16-bit sums) is one the compiler turns into vector code.
void MixBytes(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out,
              size_t bytes, uint32_t weight) {
  const auto keep = static_cast<uint16_t>(256 - weight), w = static_cast<uint16_t>(weight);
  constexpr size_t kBlock = 32;
  size_t i = 0;
  for (; i + kBlock <= bytes; i += kBlock) {
    for (size_t j = i; j < i + kBlock; ++j) out[j] = MixByte(a[j], b[j], keep, w);
  }
  for (; i < bytes; ++i) out[i] = MixByte(a[i], b[i], keep, w);
}

// The first and one past the last output position whose taps touch source positions
// [first, last]; the taps only ever move forward.
template <typename Steps>
std::pair<int, int> Reach(const Steps& steps, int first, int last) {
  // With steps (0,0), (0,1), (1,1), (1,2) and a change in source pixel 1 alone, the result is {1,
  // 4}. When no step touches the range, begin equals end and nothing is blended.
  int begin = 0;
  while (begin < static_cast<int>(steps.size()) && steps[begin].second < first) ++begin;
  int end = begin;
  while (end < static_cast<int>(steps.size()) && steps[end].first <= last) ++end;
  return {begin, end};
}

}  // namespace

void PicturePainter::Prepare(Size picture, const Layout& layout) {
  auto steps = [](int source, int multiple, int size) {
    std::vector<Step> out;
    for (const Tap& t : LinearTaps(source, multiple, size))
      out.push_back(Step{t.first, t.second, static_cast<int>(std::lround(t.weight * 256))});
    return out;
  };
  // Divides by the picture's size, so Paint rules out empty pictures before calling.
  across_ = steps(picture.w, layout.intermediate.w / picture.w, layout.dest.w);
  down_ = steps(picture.h, layout.intermediate.h / picture.h, layout.dest.h);
  rows_.resize(static_cast<size_t>(picture.h) * layout.dest.w);
}

void PicturePainter::FilterRow(int y) {
  const uint32_t* in = &pixels_[static_cast<size_t>(y) * picture_.w];
  uint32_t* out = &rows_[static_cast<size_t>(y) * layout_.dest.w];
  for (size_t x = 0; x < across_.size(); ++x) {
    const Step& s = across_[x];
    out[x] = s.weight == 0 ? in[s.first]
                           : Mix(in[s.first], in[s.second], static_cast<uint32_t>(s.weight));
  }
}

void PicturePainter::Blend(const Canvas& canvas, int y0, int y1, int x0, int x1) const {
  const int width = layout_.dest.w;
  for (int y = y0; y < y1; ++y) {
    const Step& s = down_[y];
    const uint32_t* top = &rows_[static_cast<size_t>(s.first) * width];
    const uint32_t* bottom = &rows_[static_cast<size_t>(s.second) * width];
    uint32_t* out =
        canvas.pixels + static_cast<size_t>(layout_.dest.y + y) * canvas.pitch + layout_.dest.x;
    if (s.weight == 0) {
      std::copy(top + x0, top + x1, out + x0);
      continue;
    }
    MixBytes(reinterpret_cast<const uint8_t*>(top + x0),
             reinterpret_cast<const uint8_t*>(bottom + x0), reinterpret_cast<uint8_t*>(out + x0),
             static_cast<size_t>(x1 - x0) * 4, static_cast<uint32_t>(s.weight));
  }
}

Rect PicturePainter::Paint(const host::ShownPicture& shown, const Layout& layout,
                           const Canvas& canvas, bool whole) {
  const Size picture{shown.width, shown.height};
  const bool empty = picture.w <= 0 || picture.h <= 0 || layout.dest.w <= 0 || layout.dest.h <= 0;
  if (whole || !drawn_ || empty || picture != picture_ || layout != layout_ ||
      canvas.size != canvas_size_) {
    for (int y = 0; y < canvas.size.h; ++y) {
      uint32_t* row = canvas.pixels + static_cast<size_t>(y) * canvas.pitch;
      std::fill(row, row + canvas.size.w, 0xFF000000u);
    }
    drawn_ = !empty;
    canvas_size_ = canvas.size;
    if (!empty) {
      picture_ = picture;
      layout_ = layout;
      pixels_ = shown.argb;
      Prepare(picture, layout);
      for (int y = 0; y < picture.h; ++y) FilterRow(y);
      Blend(canvas, 0, layout.dest.h, 0, layout.dest.w);
    }
    return Rect{0, 0, canvas.size.w, canvas.size.h};
  }

  // The bounding box of the pixels that changed.
  int top = picture.h, bottom = -1, left = picture.w, right = -1;
  for (int y = 0; y < picture.h; ++y) {
    const size_t row = static_cast<size_t>(y) * picture.w;
    const uint32_t* old_row = &pixels_[row];
    const uint32_t* new_row = &shown.argb[row];
    if (std::memcmp(old_row, new_row, static_cast<size_t>(picture.w) * 4) == 0) continue;
    int first = 0, last = picture.w - 1;
    while (old_row[first] == new_row[first]) ++first;
    while (old_row[last] == new_row[last]) --last;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return Rect{};

  const auto rows_begin = static_cast<std::ptrdiff_t>(top) * picture.w;
  const auto rows_end = static_cast<std::ptrdiff_t>(bottom + 1) * picture.w;
  std::copy(shown.argb.begin() + rows_begin, shown.argb.begin() + rows_end,
            pixels_.begin() + rows_begin);
  for (int y = top; y <= bottom; ++y) FilterRow(y);
  const auto [y0, y1] = Reach(down_, top, bottom);
  const auto [x0, x1] = Reach(across_, left, right);
  Blend(canvas, y0, y1, x0, x1);
  return Rect{layout.dest.x + x0, layout.dest.y + y0, x1 - x0, y1 - y0};
}

}  // namespace window

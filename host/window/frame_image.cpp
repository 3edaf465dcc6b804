#include "host/window/frame_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/png_writer.h"

namespace window {

RgbPalette Palette(const pc::Frame& frame) {
  RgbPalette palette{};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) palette[i][c] = host::DacTo8Bit(frame.dac[i * 3 + c]);
  }
  return palette;
}

RgbImage ToRgb(const pc::Frame& frame) {
  const auto palette = Palette(frame);
  RgbImage image{Size{frame.width, frame.height}, {}};
  image.rgb.resize(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    std::memcpy(&image.rgb[i * 3], palette[frame.pixels[i]].data(), 3);
  }
  return image;
}

RgbImage ScaleSharp(const RgbImage& image, Size size) {
  // Rounded up, so that the linear step never enlarges: 320 columns to 1600 give 5, 200 rows to
  // 1200 give 6. The image must have at least one pixel each way, or this divides by zero.
  const int across = std::max(1, (size.w + image.size.w - 1) / image.size.w);
  const int down = std::max(1, (size.h + image.size.h - 1) / image.size.h);
  const std::vector<Tap> xs = LinearTaps(image.size.w, across, size.w);
  const std::vector<Tap> ys = LinearTaps(image.size.h, down, size.h);
  RgbImage out{size, std::vector<uint8_t>(static_cast<size_t>(size.w) * size.h * 3)};
  auto at = [&image](int x, int y, int c) {
    return static_cast<float>(image.rgb[(static_cast<size_t>(y) * image.size.w + x) * 3 + c]);
  };
  for (int y = 0; y < size.h; ++y) {
    const Tap ty = ys[y];
    for (int x = 0; x < size.w; ++x) {
      const Tap tx = xs[x];
      for (int c = 0; c < 3; ++c) {
        // Blends along both rows, then between them. Where the taps name the same source pixel
        // twice, the weights add up to 1 and its colour stays as it was.
        const float top =
            at(tx.first, ty.first, c) * (1 - tx.weight) + at(tx.second, ty.first, c) * tx.weight;
        const float bottom =
            at(tx.first, ty.second, c) * (1 - tx.weight) + at(tx.second, ty.second, c) * tx.weight;
        out.rgb[(static_cast<size_t>(y) * size.w + x) * 3 + c] =
            static_cast<uint8_t>(std::lround(top * (1 - ty.weight) + bottom * ty.weight));
      }
    }
  }
  return out;
}

}  // namespace window

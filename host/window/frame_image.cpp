#include "host/window/frame_image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/png_writer.h"

namespace window {

namespace {

// The DAC's 256 entries as 8-bit colours.
std::array<std::array<uint8_t, 3>, 256> Palette(const pc::Frame& frame) {
  std::array<std::array<uint8_t, 3>, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) palette[i][c] = host::DacTo8Bit(frame.dac[i * 3 + c]);
  }
  return palette;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; only plain data lives in this frame.
const char* WriteRgbStream(std::FILE* out, const RgbImage& image, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "libpng could not write it";
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.size.w),
               static_cast<png_uint_32>(image.size.h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

}  // namespace

RgbImage ToRgb(const pc::Frame& frame) {
  const auto palette = Palette(frame);
  RgbImage image{Size{frame.width, frame.height}, {}};
  image.rgb.resize(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    std::memcpy(&image.rgb[i * 3], palette[frame.pixels[i]].data(), 3);
  }
  return image;
}

std::array<uint32_t, 256> ArgbPalette(const pc::Frame& frame) {
  const auto palette = Palette(frame);
  std::array<uint32_t, 256> words{};
  for (int i = 0; i < 256; ++i) {
    words[i] =
        0xFF000000u | uint32_t{palette[i][0]} << 16 | uint32_t{palette[i][1]} << 8 | palette[i][2];
  }
  return words;
}

void ToArgb(const pc::Frame& frame, std::vector<uint32_t>& argb) {
  const auto words = ArgbPalette(frame);
  argb.resize(frame.pixels.size());
  for (size_t i = 0; i < frame.pixels.size(); ++i) argb[i] = words[frame.pixels[i]];
}

RgbImage ScaleSharp(const RgbImage& image, Size size) {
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

bool WriteRgbPng(const std::filesystem::path& file, const RgbImage& image, std::string& error) {
  std::vector<png_bytep> rows(static_cast<size_t>(image.size.h));
  auto* bytes = const_cast<uint8_t*>(image.rgb.data());
  for (int y = 0; y < image.size.h; ++y)
    rows[y] = bytes + static_cast<size_t>(y) * image.size.w * 3;
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  if (const char* failure = WriteRgbStream(out.get(), image, rows.data())) {
    error = failure;
    return false;
  }
  if (std::fclose(out.release()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace window

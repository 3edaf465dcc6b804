// A 320 x 200 picture of 256 colours as the builder draws it, and its palette source.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace databuilder {

inline constexpr int kWidth = 320, kHeight = 200;
inline constexpr uint8_t kClear = 0xFF;  // transparent for the intro's packer and font

struct Picture {
  std::array<uint8_t, kWidth * kHeight> pixels{};
  std::array<uint8_t, 768> palette{};  // 8-bit red, green, blue

  uint8_t& at(int x, int y) { return pixels[y * kWidth + x]; }
  uint8_t at(int x, int y) const { return pixels[y * kWidth + x]; }
};

// Lines "set INDEX RRGGBB" and "ramp FIRST LAST RRGGBB RRGGBB ...": a ramp spreads its stops
// evenly from FIRST to LAST and blends between them.
std::array<uint8_t, 768> ReadPalette(const std::filesystem::path& source);

std::vector<uint8_t> WritePcx(const Picture& picture);

}  // namespace databuilder

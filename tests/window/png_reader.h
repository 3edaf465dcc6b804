// Reads a PNG back for comparison: its size and pixels as 8-bit RGB, and its pHYs aspect.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace window_test {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t phys_x = 0, phys_y = 0;  // pixels per unit, 0 without pHYs
};

std::optional<Picture> ReadPng(const std::filesystem::path& file);

}  // namespace window_test

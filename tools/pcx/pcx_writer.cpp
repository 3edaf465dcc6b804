#include "tools/pcx/pcx_writer.h"

#include <algorithm>
#include <stdexcept>

namespace pcx {
namespace {

constexpr int kHeaderSize = 128;
constexpr int kMaxRun = 63;

void PutWord(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Run-length encodes one scan line. Runs stop at the line's end, and any byte with its
// top two bits set is written as a run (of one if need be) so it cannot be read as a count.
void EncodeLine(std::vector<uint8_t>& out, const uint8_t* line, int length) {
  int x = 0;
  while (x < length) {
    const uint8_t value = line[x];
    int run = 1;
    while (x + run < length && run < kMaxRun && line[x + run] == value) ++run;
    if (run > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(value);
    x += run;
  }
}

}  // namespace

std::vector<uint8_t> Write(int width, int height, std::span<const uint8_t> pixels,
                           const std::array<uint8_t, 768>& palette_rgb8) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    throw std::invalid_argument("PCX picture size out of range");
  }
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw std::invalid_argument("PCX pixel count does not match the picture size");
  }
  // Scan lines hold an even number of bytes; an odd width gets one padding byte.
  const int bytes_per_line = (width + 1) & ~1;

  std::vector<uint8_t> out(kHeaderSize, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version: 256-colour palette present
  out[2] = 1;     // run-length encoding
  out[3] = 8;     // bits per pixel per plane
  PutWord(out, 4, 0);
  PutWord(out, 6, 0);
  PutWord(out, 8, width - 1);
  PutWord(out, 10, height - 1);
  PutWord(out, 12, 72);  // horizontal resolution
  PutWord(out, 14, 72);  // vertical resolution
  out[65] = 1;           // one colour plane
  PutWord(out, 66, bytes_per_line);
  PutWord(out, 68, 1);  // palette holds colours
  PutWord(out, 70, width);
  PutWord(out, 72, height);

  std::vector<uint8_t> line(static_cast<size_t>(bytes_per_line), 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    std::copy(row, row + width, line.begin());
    EncodeLine(out, line.data(), bytes_per_line);
  }

  out.push_back(0x0C);
  out.insert(out.end(), palette_rgb8.begin(), palette_rgb8.end());
  return out;
}

}  // namespace pcx

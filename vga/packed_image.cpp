#include "vga/packed_image.h"

#include "platform/pc.h"
#include "vga/screen.h"

namespace {

constexpr uint8_t kEndOfRow = 0x00;
constexpr uint8_t kSkipBase = 0x80;  // 80h-FFh: skip 256 - b pixels
constexpr uint16_t kMaxLiteral = 127;
constexpr uint16_t kMaxSkip = 128;

// Writes a packed stream byte by byte at a far address whose offset wraps in its segment.
class PackedWriter {
 public:
  explicit PackedWriter(pc::Far at) : at_(at) {}
  void Put(uint8_t b) { pc::Poke8(Take(), b); }
  pc::Far Take() {
    const pc::Far here = at_;
    at_ = at_ + 1;
    return here;
  }
  uint16_t offset() const { return at_.offset; }

 private:
  pc::Far at_;
};

// One row of w pixels from a screen offset: transparent runs become skips of at most 128,
// opaque runs literals of at most 127; trailing transparent pixels short of 128 are left out.
void PackRow(uint16_t row, uint16_t w, PackedWriter& out) {
  auto pixel = [row](uint16_t i) {
    return pc::Peek8(pc::Far{static_cast<uint16_t>(row + i), kScreenSegment});
  };
  uint16_t n = 0;
  bool previous_transparent = pixel(0) == kTransparent;
  bool count_open = false;
  pc::Far count_byte{};
  auto open_count = [&] {
    count_byte = out.Take();
    count_open = true;
  };
  auto close_count = [&](uint16_t count) {
    pc::Poke8(count_byte, static_cast<uint8_t>(count));
    count_open = false;
  };

  if (!previous_transparent) open_count();
  for (uint16_t i = 0; i < w; ++i) {
    const uint8_t p = pixel(i);
    const bool transparent = p == kTransparent;
    if (transparent && previous_transparent) {
      if (++n == kMaxSkip) {
        out.Put(kSkipBase);
        n = 0;
      }
    } else if (transparent) {
      if (count_open) close_count(n);
      n = 1;
    } else if (previous_transparent) {
      if (n > 0) out.Put(static_cast<uint8_t>(256 - n));
      open_count();
      out.Put(p);
      n = 1;
    } else {
      if (!count_open) open_count();
      out.Put(p);
      if (++n == kMaxLiteral) {
        close_count(kMaxLiteral);
        n = 0;
      }
    }
    previous_transparent = transparent;
  }
  if (!previous_transparent && count_open) close_count(n);
  out.Put(kEndOfRow);
}

}  // namespace

uint16_t PackImage(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, pc::Far dest) {
  PackedWriter out(dest);
  // Corners in the wrong order describe no rectangle; nothing is written.
  if (x2 < x1 || y2 < y1) return 0;
  const auto w = static_cast<uint16_t>(x2 - x1 + 1);
  auto row = static_cast<uint16_t>(y1 * kScreenWidth + x1);
  for (uint32_t y = y1; y <= y2; ++y) {
    PackRow(row, w, out);
    row = static_cast<uint16_t>(row + kScreenWidth);
  }
  return static_cast<uint16_t>(out.offset() - dest.offset);
}

void DrawPackedImage(uint16_t offset, pc::Far image, uint16_t height) {
  // Positions are 32-bit: rows below the screen are dropped, not wrapped to its top.
  uint32_t row = offset;
  uint32_t pos = row;
  uint16_t rows = 0;
  while (rows < height && row < kScreenBytes) {
    const uint8_t b = pc::Peek8(image);
    image = image + 1;
    if (b == kEndOfRow) {
      row += kScreenWidth;
      pos = row;
      ++rows;
    } else if (b >= kSkipBase) {
      pos += 256u - b;
    } else {
      const uint16_t visible = VisibleBytes(pos, b);
      if (visible > 0) CopyFromFar(image, ScreenBytes(pos, visible), visible);
      image = image + b;
      pos += b;
    }
  }
}

void DrawRawImage(uint16_t offset, pc::Far image, uint16_t width, uint16_t height) {
  uint32_t pos = offset;
  for (uint16_t y = 0; y < height && pos < kScreenBytes; ++y) {
    const uint16_t visible = VisibleBytes(pos, width);
    CopyFromFar(image, ScreenBytes(pos, visible), visible);
    image = image + width;
    pos += kScreenWidth;
  }
}

void SaveScreenRect(uint16_t offset, pc::Far buffer, uint16_t width, uint16_t height) {
  // Buffer bytes for pixels outside the screen are left as they were.
  uint32_t pos = offset;
  for (uint16_t y = 0; y < height && pos < kScreenBytes; ++y) {
    const uint16_t visible = VisibleBytes(pos, width);
    CopyToFar(buffer, ScreenBytes(pos, visible), visible);
    buffer = buffer + width;
    pos += kScreenWidth;
  }
}

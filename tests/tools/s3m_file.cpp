/*
 * Unpacks an S3M image from memory into an S3mFile: the header's counts size the order list and
 * the pointer lists, and the pointers lead to the instruments, their sample bytes and the packed
 * patterns. Bytes reads little-endian values with checked access. A read past the end in the
 * instrument or pattern loops sets error and leaves what was unpacked before it, so test error
 * before using the lists.
 */
#include "tests/tools/s3m_file.h"

#include <stdexcept>

namespace {

class Bytes {
 public:
  // Keeps a reference, so the vector must outlive this object.
  explicit Bytes(const std::vector<uint8_t>& b) : b_(b) {}
  bool Has(size_t at, size_t n) const { return at + n <= b_.size(); }
  uint8_t U8(size_t at) const { return b_.at(at); }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }

 private:
  const std::vector<uint8_t>& b_;
};

}  // namespace

S3mFile ReadS3m(const std::vector<uint8_t>& bytes) {
  S3mFile f;
  const Bytes in(bytes);
  if (!in.Has(0, 0x60) || bytes[0x2C] != 'S' || bytes[0x2F] != 'M') {
    f.error = "no S3M header";
    return f;
  }
  f.order_count = in.U16(0x20);
  f.instrument_count = in.U16(0x22);
  f.pattern_count = in.U16(0x24);
  f.speed = in.U8(0x31);
  f.tempo = in.U8(0x32);
  for (int c = 0; c < 32; ++c) f.channel_settings[c] = in.U8(0x40 + c);
  size_t at = 0x60;
  for (int i = 0; i < f.order_count; ++i) f.orders.push_back(in.U8(at++));
  // Both lists hold two-byte pointers: with 4 orders and 3 instruments they start at 0x64 and
  // 0x6A.
  const size_t instrument_pointers = at, pattern_pointers = at + 2 * f.instrument_count;
  try {
    for (int i = 0; i < f.instrument_count; ++i) {
      const size_t h = in.U16(instrument_pointers + 2 * i) * 16u;
      S3mSample s;
      s.type = in.U8(h);
      const size_t memseg = (in.U8(h + 0x0D) << 16 | in.U16(h + 0x0E)) * 16u;
      s.length = in.U32(h + 0x10);
      s.loop_begin = in.U32(h + 0x14);
      s.loop_end = in.U32(h + 0x18);
      s.volume = in.U8(h + 0x1C);
      s.flags = in.U8(h + 0x1F);
      s.c2spd = in.U32(h + 0x20);
      if (s.type == 1) {
        // The iterator copy below has no bounds check of its own.
        if (!in.Has(memseg, s.length)) throw std::out_of_range("sample data");
        s.data.assign(bytes.begin() + memseg, bytes.begin() + memseg + s.length);
      }
      f.samples.push_back(std::move(s));
    }
    for (int p = 0; p < f.pattern_count; ++p) {
      size_t q = in.U16(pattern_pointers + 2 * p) * 16u + 2;
      auto& pattern = f.patterns.emplace_back();
      for (int row = 0; row < 64;) {
        // Zero ends the row; otherwise the low five bits pick the channel and the top three tell
        // which fields follow. 0xA2 is channel index 2 with note, instrument, command and info.
        const uint8_t what = in.U8(q++);
        if (what == 0) {
          ++row;
          continue;
        }
        S3mCell& cell = pattern[row][what & 0x1F];
        cell.present = true;
        if (what & 0x20) {
          cell.note = in.U8(q++);
          cell.instrument = in.U8(q++);
        }
        if (what & 0x40) cell.volume = in.U8(q++);
        if (what & 0x80) {
          cell.command = in.U8(q++);
          cell.info = in.U8(q++);
        }
      }
    }
  } catch (const std::out_of_range&) {
    f.error = "the file ends inside its data";
  }
  return f;
}

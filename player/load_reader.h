// A view of the bytes that one DOS read delivered into machine memory. Reads past them give 0
// and never reach the memory beyond, so a short or hostile file cannot make the loader look
// outside what it read. Words and dwords are little-endian.
#pragma once

#include <cstdint>

#include "platform/far.h"
#include "platform/pc.h"

class LoadReader {
 public:
  LoadReader(pc::Far at, uint16_t count) : bytes_(pc::Mem().Span(at, count)), count_(count) {}

  uint16_t size() const { return count_; }
  uint8_t U8(uint32_t at) const { return at < count_ ? bytes_[at] : 0; }
  uint16_t U16(uint32_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
  uint32_t U32(uint32_t at) const { return U16(at) | uint32_t{U16(at + 2)} << 16; }

 private:
  const uint8_t* bytes_;
  uint16_t count_;
};

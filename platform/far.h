// Real-mode far pointers: a segment and an offset, linear address = segment * 16 + offset.
#pragma once

#include <cstdint>

namespace pc {

// Stored in memory as a little-endian dword: offset in the low word, segment in the high word.
// Byte-aligned, because program records are packed structs laid over machine memory and a far
// pointer inside them may sit at any address.
struct [[gnu::packed]] Far {
  uint16_t offset = 0;
  uint16_t segment = 0;

  constexpr uint32_t Linear() const { return uint32_t{segment} * 16u + offset; }
  constexpr bool IsNull() const { return segment == 0 && offset == 0; }
  constexpr uint32_t Dword() const { return uint32_t{segment} << 16 | offset; }
  static constexpr Far FromDword(uint32_t v) {
    return Far{static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16)};
  }
  friend constexpr bool operator==(Far, Far) = default;
};
static_assert(sizeof(Far) == 4 && alignof(Far) == 1);

// The address n bytes on; the offset wraps inside its segment as 16-bit address arithmetic does.
constexpr Far operator+(Far f, uint16_t n) {
  return Far{static_cast<uint16_t>(f.offset + n), f.segment};
}

}  // namespace pc

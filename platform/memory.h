// The real-mode address space: 1 MiB plus the 64 KiB that FFFF:xxxx reaches above it.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/far.h"

namespace pc {

// Conventional memory, the most DOS can give its programs: the 640 KiB below video memory at
// A000:0000.
inline constexpr uint32_t kConventionalMemoryKb = 640;

class Memory {
 public:
  static constexpr uint32_t kSize = 0x110000;

  Memory();

  uint8_t* Data() { return bytes_.get(); }
  const uint8_t* Data() const { return bytes_.get(); }

  // Every far address lies inside kSize, so single-byte access needs no check.
  uint8_t Read8(Far at) const { return bytes_[at.Linear()]; }
  void Write8(Far at, uint8_t v) { bytes_[at.Linear()] = v; }
  // Little-endian; the second byte's offset wraps inside the segment.
  uint16_t Read16(Far at) const;
  void Write16(Far at, uint16_t v);
  uint32_t Read32(Far at) const;
  void Write32(Far at, uint32_t v);
  Far ReadFar(Far at) const { return Far::FromDword(Read32(at)); }
  void WriteFar(Far at, Far v) { Write32(at, v.Dword()); }

  // Host view of length_bytes linear bytes from at; aborts when they leave the address space.
  uint8_t* Span(Far at, uint32_t length_bytes);
  const uint8_t* Span(Far at, uint32_t length_bytes) const;

  // A record of packed fields stored at a far address.
  template <class T>
  T& Ref(Far at) {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) == 1,
                  "records in machine memory are packed, plain data");
    return *reinterpret_cast<T*>(Span(at, sizeof(T)));
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace pc

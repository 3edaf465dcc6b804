#include "vga/pcx.h"

#include <algorithm>

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/file_access.h"
#include "startup/memory_blocks.h"
#include "vga/screen.h"

namespace {

constexpr uint8_t kOpenForReading = 0;
constexpr uint8_t kFromStart = 0;
constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kPaletteBytes = 768;
// Header, palette marker and palette: what a file holds besides its encoded pixels.
constexpr int32_t kFrameBytes = kHeaderBytes + 1 + kPaletteBytes;
constexpr uint8_t kRunBase = 0xC0;

// Decodes count encoded bytes into the frame buffer from offset 0. Bytes above C0h start a run
// of (b - C0h) copies of the next byte; any other byte is one pixel. Whatever would land past
// the 64,000 screen bytes is dropped, but the data is still consumed so the file stays in step.
// A run byte with no colour byte left after it ends the data.
template <class NextByte>
void DecodePixels(uint32_t count, NextByte next) {
  uint8_t* screen = ScreenBytes(0, kScreenBytes);
  uint32_t out = 0;
  while (count > 0) {
    const uint8_t b = next();
    if (b > kRunBase) {
      if (count < 2) break;
      const uint8_t colour = next();
      count -= 2;
      const uint16_t length = b - kRunBase;
      const uint16_t visible = VisibleBytes(out, length);
      std::fill_n(screen + out, visible, colour);
      out += length;
    } else {
      if (out < kScreenBytes) screen[out] = b;
      ++out;
      --count;
    }
  }
}

}  // namespace

uint8_t LoadPcx(pc::Far name) {
  const int16_t opened = FileOpen(name, kOpenForReading);
  if (opened < 0) return 0xFF;
  const auto handle = static_cast<uint16_t>(opened);

  // A file too short to hold a header and a palette is not a picture: leave screen and
  // Palette as they are.
  const int32_t size = FileSize(handle);
  if (size < kFrameBytes) {
    FileClose(handle);
    return 0xFF;
  }
  const auto encoded = static_cast<uint32_t>(size - kFrameBytes);
  FileSeek(handle, kHeaderBytes, kFromStart);

  pc::Far buffer{};
  if (encoded < 0x10000) buffer = AllocParagraphs(static_cast<uint16_t>(encoded / 16 + 1));
  if (!buffer.IsNull()) {
    // One read of all the encoded bytes; decode only what the read delivered.
    const int32_t read = FileRead(handle, static_cast<uint16_t>(encoded), buffer);
    const uint32_t available = std::clamp<int32_t>(read, 0, static_cast<int32_t>(encoded));
    const uint8_t* bytes = pc::Mem().Span(buffer, available);
    DecodePixels(available, [&bytes] { return *bytes++; });
    FreeBlock(buffer);
  } else {
    DecodePixels(encoded, [handle] { return FileReadByte(handle); });
  }

  FileReadByte(handle);  // the palette marker, not checked
  uint8_t* palette = Data().vga.Palette;
  FileRead(handle, kPaletteBytes, DataFar(palette));
  for (int i = 0; i < kPaletteBytes; ++i) palette[i] = palette[i] >> 2;  // 8-bit to 6-bit levels
  FileClose(handle);
  return 0;
}

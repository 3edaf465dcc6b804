/*
 * Moves colours between the Palette buffer and the VGA's DAC, and fades the picture in or out one
 * level per retrace. FadeIn takes the buffer as its target and leaves it alone, while FadeOut
 * counts the buffer itself down to zero, so it must be filled again before the next FadeIn.
 */
#include "vga/palette.h"

#include <cstring>

#include "platform/pc.h"
#include "player/mixer.h"
#include "startup/data_segment.h"

namespace {

constexpr uint16_t kPelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
// DAC levels are 6 bits wide, so 63 steps cover the longest way and 64 suffice.
constexpr int kFadeSteps = 64;

// Each poll also mixes, so sound keeps going during waits and fades.
bool InRetrace() {
  MixStep();
  return (pc::In8(kInputStatus) & kVerticalRetrace) != 0;
}

}  // namespace

void SetVideoMode(uint8_t mode) {
  pc::Regs regs;
  regs.ax = mode;  // ah = 00h: set video mode
  pc::Int(0x10, regs);
}

void UploadPalette() {
  const uint8_t* palette = Data().vga.Palette;
  pc::Out8(kPelMask, 0xFF);
  for (int i = 0; i < 256; ++i) {
    pc::Out8(kDacWriteIndex, static_cast<uint8_t>(i));
    pc::Out8(kDacData, palette[3 * i]);
    pc::Out8(kDacData, palette[3 * i + 1]);
    pc::Out8(kDacData, palette[3 * i + 2]);
  }
}

void ReadPalette() {
  uint8_t* palette = Data().vga.Palette;
  pc::Out8(kPelMask, 0xFF);
  for (int i = 0; i < 256; ++i) {
    pc::Out8(kDacReadIndex, static_cast<uint8_t>(i));
    palette[3 * i] = pc::In8(kDacData);
    palette[3 * i + 1] = pc::In8(kDacData);
    palette[3 * i + 2] = pc::In8(kDacData);
  }
}

// Palette is not updated, so the next UploadPalette replaces this colour.
void SetColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc::Out8(kPelMask, 0xFF);
  pc::Out8(kDacWriteIndex, index);
  pc::Out8(kDacData, red);
  pc::Out8(kDacData, green);
  pc::Out8(kDacData, blue);
}

// Blackens the DAC as well as the buffer, which gives FadeIn a black start once Palette is
// refilled.
void ClearPalette() {
  std::memset(Data().vga.Palette, 0, sizeof Data().vga.Palette);
  UploadPalette();
}

void WaitRetrace() {
  // A call made during a retrace first lets it end, so it returns at the next one's start.
  while (InRetrace()) {
  }
  while (!InRetrace()) {
  }
}

// Current levels are read back from the DAC. From black, a target of 40 is reached after 40 steps
// and then holds while brighter components go on rising.
void FadeIn() {
  const uint8_t* palette = Data().vga.Palette;
  for (int step = 0; step < kFadeSteps; ++step) {
    for (int i = 0; i < 256; ++i) {
      uint8_t levels[3];
      pc::Out8(kDacReadIndex, static_cast<uint8_t>(i));
      for (uint8_t& level : levels) level = pc::In8(kDacData);
      // Only raise: a component already at or above its target keeps its level.
      for (int c = 0; c < 3; ++c) {
        if (levels[c] < palette[3 * i + c]) ++levels[c];
      }
      pc::Out8(kDacWriteIndex, static_cast<uint8_t>(i));
      for (uint8_t level : levels) pc::Out8(kDacData, level);
    }
    WaitRetrace();
  }
}

void FadeOut() {
  uint8_t* palette = Data().vga.Palette;
  for (int step = 0; step < kFadeSteps; ++step) {
    for (int i = 0; i < 768; ++i) {
      if (palette[i] != 0) --palette[i];
    }
    WaitRetrace();
    UploadPalette();  // at the start of the vertical blank
  }
}

// The VGA: the DAC, the PEL mask, the input status register, video memory and the frame clock.
//   3C6h: PEL mask (ANDed with every pixel before the DAC).
//   3C7h write: DAC read index; read: DAC state (0 after a write index, 3 after a read index).
//   3C8h write: DAC write index; read: the write index.
//   3C9h: DAC data, red, green, blue (6-bit levels); the index moves on after each triple.
//   3DAh read: input status 1; bits 3 and 0 set during vertical retrace. Every read is an idle
//              point of the machine (Machine::Idle), so a program polling it lets time pass.
// 70.086 Hz: 449 lines of 31.78 us, of which 2 lines are the vertical retrace. A frame is taken
// at each retrace start and reported to the host, which also hears of each retrace's end.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/device.h"

namespace pc {

class Machine;

// What the screen shows: indexed pixels and the DAC they are seen through.
struct Frame {
  uint64_t number = 0;  // retraces since the machine started, from 1
  uint8_t mode = 3;     // BIOS video mode
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;     // width * height palette indices
  std::array<uint8_t, 768> dac{};  // 6-bit levels, red, green, blue per index
};

class Vga : public Device {
 public:
  // The 400-line timing of a VGA: a 25.175 MHz dot clock, 800 dots a line (31.778 us) and 449
  // lines a frame, 70.086 frames a second; the vertical sync pulse lasts 2 lines.
  static constexpr int64_t kLineNs = 31'778;
  static constexpr int64_t kFrameNs = 449 * kLineNs;
  static constexpr int64_t kRetraceNs = 2 * kLineNs;

  explicit Vga(Machine& machine);

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;
  void AdvanceTo(int64_t now_ns) override;
  int64_t NextEventNs() const override { return next_edge_ns_; }

  // BIOS mode set: clears video memory and loads the mode's default DAC palette. 13h is the
  // 320x200 graphics mode; every other mode number is shown as the 80x25 colour text mode at
  // B800h.
  void SetMode(uint8_t mode);
  uint8_t mode() const { return mode_; }
  const std::array<uint8_t, 768>& dac() const { return dac_; }
  uint8_t pel_mask() const { return pel_mask_; }
  uint64_t frame() const { return frame_; }
  bool InRetrace(int64_t now_ns) const;

  // The screen as it is now: mode 13h as its 320x200 video-memory bytes; text mode rendered as
  // a 640x400 screen of 8x16 glyphs, each pixel the DAC index its attribute shows. The frame's
  // DAC is the one the PEL mask lets the pixels see: entry i holds DAC entry (i AND mask).
  Frame Capture() const;
  // Whether Capture would now give frame's picture: its mode, pixels and DAC (not its number).
  // Mode 13h is compared in place, without a copy; a text screen, which Capture renders,
  // never counts as the same.
  bool Shows(const Frame& frame) const;

 private:
  Machine& machine_;
  uint8_t mode_ = 3;
  std::array<uint8_t, 768> dac_{};
  uint8_t pel_mask_ = 0xFF;
  uint8_t read_index_ = 0, write_index_ = 0;
  uint8_t read_component_ = 0, write_component_ = 0;
  uint8_t dac_state_ = 0;
  uint64_t frame_ = 0;
  bool in_retrace_ = false;
  // The next start or end of a vertical retrace; retrace n (from 1) covers the last two lines
  // of frame period n: [n * kFrameNs - kRetraceNs, n * kFrameNs).
  int64_t next_edge_ns_ = kFrameNs - kRetraceNs;
};

}  // namespace pc

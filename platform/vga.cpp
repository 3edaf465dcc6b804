/*
 * Keeps the display's state: the palette behind its ports, the video mode and the retrace clock.
 * The constructor registers the object with the machine for its ports and for time. AdvanceTo then
 * steps through the retrace edges and calls the host at each, while port writes and SetMode change
 * the palette state. Capture and Shows combine that state with video memory, which they read from
 * the machine at the moment of the call.
 */
#include "platform/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/vga_palettes.h"
#include "platform/vga_text.h"

namespace pc {

namespace {

constexpr uint8_t kGraphicsMode = 0x13;
constexpr Far kGraphicsMemory{0x0000, 0xA000};
constexpr Far kTextMemory{0x0000, 0xB800};
constexpr uint32_t kGraphicsBytes = 0x10000;
constexpr uint32_t kTextBytes = 0x8000;
constexpr int kGraphicsWidth = 320, kGraphicsHeight = 200;
constexpr uint8_t kStatusRetrace = 0x08;
constexpr uint8_t kStatusDisplayOff = 0x01;
constexpr uint8_t kBlankAttribute = 0x07;  // light grey on black

}  // namespace

Vga::Vga(Machine& machine) : machine_(machine) {
  machine_.MapPorts(0x3C6, 4, this);
  machine_.MapPorts(0x3DA, 1, this);
  machine_.AddTimed(this);
  dac_ = TextModePalette();
}

bool Vga::InRetrace(int64_t now_ns) const {
  // The retrace is the tail of each 14,268,322 ns frame, from 14,204,766 ns on. This works from
  // the time given, not from in_retrace_.
  return now_ns % kFrameNs >= kFrameNs - kRetraceNs;
}

uint8_t Vga::ReadPort(uint16_t port) {
  switch (port) {
    case 0x3C6:
      return pel_mask_;
    case 0x3C7:
      return dac_state_;
    case 0x3C8:
      return write_index_;
    case 0x3C9: {
      // The index is a byte, so after entry 255 it wraps to 0 and the offset never passes 767.
      const uint8_t level = dac_[read_index_ * 3 + read_component_];
      if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_index_;
      }
      return level;
    }
    default:  // 3DAh
      // The idle point runs every edge up to the new time, so the state is that time's.
      machine_.Idle();
      return in_retrace_ ? kStatusRetrace | kStatusDisplayOff : 0;
  }
}

void Vga::WritePort(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C6:
      pel_mask_ = value;
      break;
    case 0x3C7:
      read_index_ = value;
      read_component_ = 0;
      dac_state_ = 3;
      break;
    case 0x3C8:
      write_index_ = value;
      write_component_ = 0;
      dac_state_ = 0;
      break;
    case 0x3C9:
      // Levels have 6 bits: FFh is stored as 3Fh. Reads and writes keep separate indices and
      // components, so one does not move the other.
      dac_[write_index_ * 3 + write_component_] = value & 0x3F;
      if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_index_;
      }
      break;
    default:
      break;  // the status register is read-only
  }
}

void Vga::AdvanceTo(int64_t now_ns) {
  // One call may cross several edges; each is handled in order, with next_edge_ns_ already moved
  // on when the host is called.
  while (next_edge_ns_ <= now_ns) {
    in_retrace_ = !in_retrace_;
    next_edge_ns_ += in_retrace_ ? kRetraceNs : kFrameNs - kRetraceNs;
    if (in_retrace_) {
      ++frame_;
      // Sound played so far is flushed before the host hears of the frame.
      machine_.FlushSound();
      machine_.host().OnRetrace(frame_);
    } else {
      machine_.host().OnRetraceEnd(frame_);
    }
  }
}

void Vga::SetMode(uint8_t mode) {
  mode_ = mode;
  if (mode_ == kGraphicsMode) {
    // Clears the whole 64 KiB, beyond the 64,000 bytes shown.
    std::memset(machine_.memory().Span(kGraphicsMemory, kGraphicsBytes), 0, kGraphicsBytes);
    dac_ = Mode13hPalette();
  } else {
    uint8_t* cells = machine_.memory().Span(kTextMemory, kTextBytes);
    for (uint32_t i = 0; i < kTextBytes; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = kBlankAttribute;
    }
    dac_ = TextModePalette();
  }
  pel_mask_ = 0xFF;
  read_index_ = write_index_ = read_component_ = write_component_ = 0;
}

Frame Vga::Capture() const {
  Frame frame;
  frame.number = frame_;
  frame.mode = mode_;
  const Memory& memory = machine_.memory();
  if (mode_ == kGraphicsMode) {
    frame.width = kGraphicsWidth;
    frame.height = kGraphicsHeight;
    const uint8_t* bytes = memory.Span(kGraphicsMemory, kGraphicsWidth * kGraphicsHeight);
    frame.pixels.assign(bytes, bytes + kGraphicsWidth * kGraphicsHeight);
  } else {
    frame.width = kTextPixelWidth;
    frame.height = kTextPixelHeight;
    frame.pixels.resize(size_t{kTextPixelWidth} * kTextPixelHeight);
    RenderText(memory.Span(kTextMemory, kTextColumns * kTextRows * 2), kTextFont,
               frame.pixels.data());
  }
  for (int i = 0; i < 256; ++i) {
    // With mask 0Fh, entry 12h takes DAC entry 2; the pixels themselves stay unmasked.
    std::copy_n(dac_.begin() + (i & pel_mask_) * 3, 3, frame.dac.begin() + i * 3);
  }
  return frame;
}

bool Vga::Shows(const Frame& frame) const {
  // The size test must come first: the memcmp below takes its length from frame.pixels.
  if (mode_ != kGraphicsMode || frame.mode != kGraphicsMode ||
      frame.pixels.size() != size_t{kGraphicsWidth} * kGraphicsHeight) {
    return false;
  }
  const uint8_t* bytes = machine_.memory().Span(kGraphicsMemory, kGraphicsWidth * kGraphicsHeight);
  if (std::memcmp(bytes, frame.pixels.data(), frame.pixels.size()) != 0) return false;
  for (int i = 0; i < 256; ++i) {
    if (std::memcmp(dac_.data() + (i & pel_mask_) * 3, frame.dac.data() + i * 3, 3) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace pc

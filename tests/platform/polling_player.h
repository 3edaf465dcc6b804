// A program that plays as the intro's player does, for clock tests and benchmarks: two
// 256-byte blocks in a DMA buffer; the card's IRQ handler starts the block just mixed and
// points the mixer at the other one; the foreground waits for retraces, calling a mixer step
// (one byte per call, idle once its block is full) before every status read, and after each
// retrace draws into video memory where the mixer stands.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace polling_player {

inline constexpr pc::Far kBuffer{0x0000, 0x5000};  // blocks at offsets 0 and 100h
inline constexpr pc::Far kHandler{0x0000, 0x4000};
inline constexpr uint16_t kBlockBytes = 256;
inline constexpr uint16_t kBase = 0x220;
inline constexpr uint8_t kIrq = 5, kDma = 1;
inline constexpr uint8_t kTimeConstant = 234;  // 22 us a byte

struct State {
  bool block_ready = false;
  uint16_t write_offset = 0;  // the block the mixer fills
  uint16_t mixed = 0;         // bytes of it filled
  uint32_t noise = 1;
  uint64_t status_reads = 0;
  uint64_t handovers = 0;
};
inline State state;

inline void DspWrite(uint8_t value) {
  while (pc::In8(kBase + 0x0C) & 0x80) {
  }
  pc::Out8(kBase + 0x0C, value);
}

inline void PlayBlock(uint16_t offset, uint16_t length) {
  const uint32_t linear = kBuffer.Linear() + offset;
  DspWrite(0x40);
  DspWrite(kTimeConstant);
  pc::Out8(0x0A, 4 + kDma);
  pc::Out8(0x0B, 0x58 + kDma);
  pc::Out8(0x0C, 0);
  pc::Out8(2 * kDma, static_cast<uint8_t>(linear));
  pc::Out8(2 * kDma, static_cast<uint8_t>(linear >> 8));
  pc::Out8(2 * kDma + 1, static_cast<uint8_t>(length - 1));
  pc::Out8(2 * kDma + 1, static_cast<uint8_t>((length - 1) >> 8));
  pc::Out8(0x83, static_cast<uint8_t>(linear >> 16));
  pc::Out8(0x0A, kDma);
  DspWrite(0x14);
  DspWrite(static_cast<uint8_t>(length - 1));
  DspWrite(static_cast<uint8_t>((length - 1) >> 8));
}

inline uint32_t CardIrq(uint32_t) {
  state.block_ready = false;
  pc::In8(kBase + 0x0E);
  PlayBlock(state.write_offset, kBlockBytes);
  state.write_offset ^= kBlockBytes;
  state.mixed = 0;
  ++state.handovers;
  state.block_ready = true;
  pc::Out8(0x20, 0x20);
  return 0;
}

inline void MixStep() {
  if (!state.block_ready || state.mixed == kBlockBytes) return;
  state.noise = state.noise * 1103515245u + 12345u;
  pc::Poke8(kBuffer + static_cast<uint16_t>(state.write_offset + state.mixed),
            static_cast<uint8_t>(state.noise >> 16));
  ++state.mixed;
}

inline bool InRetrace() {
  ++state.status_reads;
  return pc::In8(0x3DA) & 0x08;
}

inline void WaitRetrace() {
  do MixStep();
  while (InRetrace());
  do MixStep();
  while (!InRetrace());
}

// Resets the card, starts playback and hooks the card's line; mode 13h.
inline void Start(pc::Machine& machine) {
  state = State{};
  machine.vga().SetMode(0x13);
  machine.RegisterAt(kHandler, CardIrq);
  machine.SetVector(8 + kIrq, kHandler);
  pc::Out8(0x21, pc::In8(0x21) & ~(1 << kIrq));
  pc::Out8(kBase + 6, 1);
  pc::Out8(kBase + 6, 0);
  DspWrite(0xD1);
  PlayBlock(kBlockBytes, kBlockBytes);  // silence first, while block 0 is mixed
  state.block_ready = true;
}

// Waits for retraces for ever, drawing after each one where the mixer and the card stand
// (the DMA channel's count moves with every byte played).
[[noreturn]] inline void Run() {
  for (uint16_t row = 0;; row = static_cast<uint16_t>((row + 1) % 200)) {
    WaitRetrace();
    // Every other frame also waits for the retrace to end: two waits in a row that both end
    // on the display period.
    if (row & 1) {
      while (InRetrace()) MixStep();
    }
    pc::Out8(0x0C, 0);
    const uint8_t count_low = pc::In8(2 * kDma + 1);
    const uint8_t count_high = pc::In8(2 * kDma + 1);
    pc::Far line{static_cast<uint16_t>(row * 320), 0xA000};
    pc::Poke8(line, static_cast<uint8_t>(state.mixed));
    pc::Poke8(line + 1, static_cast<uint8_t>(state.write_offset >> 8));
    pc::Poke8(line + 2, static_cast<uint8_t>(state.handovers));
    pc::Poke8(line + 3, count_low);
    pc::Poke8(line + 4, count_high);
  }
}

}  // namespace polling_player

// A fresh machine in mode 13h with the program's block shrunk as the start-up does, so that
// the memory-block layer can hand out blocks, and helpers to reach the screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/far.h"
#include "tests/support/program_machine.h"

class VgaTest : public ::testing::Test {
 protected:
  VgaTest();

  // Host view of the 64,000-byte frame buffer (and 1,536 bytes beyond it, up to A000:FFFF).
  uint8_t* screen();
  uint8_t& pixel(int x, int y) { return screen()[y * 320 + x]; }
  // Fills the whole 64 KiB of segment A000h: the screen with on_screen, the rest with beyond.
  void FillVideoMemory(uint8_t on_screen, uint8_t beyond);
  // True when no byte of video memory past the screen differs from value.
  bool BeyondScreenIs(uint8_t value);

  // A block of the DOS arena; the test fails when none can be had.
  pc::Far Alloc(uint16_t paragraphs);
  void Poke(pc::Far at, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Peek(pc::Far at, size_t count);
  // A zero-terminated string in a block of its own.
  pc::Far Text(const std::string& text);

  // Takes memory away until no block of at least paragraphs can be had.
  void ExhaustMemory(uint16_t paragraphs);

  // Lets the mixer produce silent bytes into a block of its own, one per MixStep call, so that
  // the player's writeIndex counts the calls (up to a full block of 256).
  void ArmMixer();
  uint16_t MixCalls();

  ProgramMachine program_;
};

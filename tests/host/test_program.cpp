#include "tests/host/test_program.h"

#include <string>

#include "platform/pc.h"
#include "program/veldrin.h"
#include "startup/data_segment.h"
#include "startup/key_latch.h"
#include "startup/memory_blocks.h"
#include "startup/program_entry.h"

namespace {

constexpr uint16_t kCard = 0x220;
constexpr uint8_t kTimeConstant = 234;  // 1,000,000 / 22 Hz, as the intro sets it

// Sound and text live in one block of the program's own: 8 KiB hold 4 KiB that cross no 64 KiB
// page, and the text goes after them.
constexpr uint16_t kBlockParagraphs = 0x300;
constexpr uint16_t kTextOffset = 0x2000;
pc::Far block{};

// How long HaltEarlyMain lets the card play: about nine bytes at 45455 Hz.
constexpr uint16_t kHaltAfterUs = 200;

void Print(const std::string& text) {
  const pc::Far at{kTextOffset, block.segment};
  for (size_t i = 0; i < text.size(); ++i) pc::Poke8(at + static_cast<uint16_t>(i), text[i]);
  pc::Poke8(at + static_cast<uint16_t>(text.size()), '$');
  PrintDosText(at);
}

void SetMode(uint8_t mode) {
  pc::Regs regs;
  regs.ax = mode;
  pc::Int(0x10, regs);
}

void WaitRetrace() {
  while (pc::In8(0x3DA) & 0x08) {
  }
  while (!(pc::In8(0x3DA) & 0x08)) {
  }
}

void WriteDsp(uint8_t value) {
  while (pc::In8(kCard + 0x0C) & 0x80) {
  }
  pc::Out8(kCard + 0x0C, value);
}

bool ResetDsp() {
  pc::Out8(kCard + 0x06, 1);
  pc::Out8(kCard + 0x06, 0);
  for (int i = 0; i < 100; ++i) {
    if ((pc::In8(kCard + 0x0E) & 0x80) && pc::In8(kCard + 0x0A) == 0xAA) return true;
  }
  return false;
}

// The ramp through DMA channel 1, from a place in the block that crosses no 64 KiB page.
void PlayRamp(uint8_t time_constant = kTimeConstant) {
  const uint32_t start = block.Linear();
  const uint32_t linear = (start & 0xFFFF) + kRampBytes > 0x10000 ? (start | 0xFFFF) + 1 : start;
  for (uint16_t i = 0; i < kRampBytes; ++i) pc::Mem().Data()[linear + i] = RampByte(i);
  pc::Out8(0x0A, 0x05);
  pc::Out8(0x0C, 0x00);
  pc::Out8(0x0B, 0x49);  // single transfer, memory to card, channel 1
  pc::Out8(0x02, static_cast<uint8_t>(linear));
  pc::Out8(0x02, static_cast<uint8_t>(linear >> 8));
  pc::Out8(0x83, static_cast<uint8_t>(linear >> 16));
  pc::Out8(0x03, static_cast<uint8_t>(kRampBytes - 1));
  pc::Out8(0x03, static_cast<uint8_t>((kRampBytes - 1) >> 8));
  pc::Out8(0x0A, 0x01);
  WriteDsp(0xD1);
  WriteDsp(0x40);
  WriteDsp(time_constant);
  WriteDsp(0x14);
  WriteDsp(static_cast<uint8_t>(kRampBytes - 1));
  WriteDsp(static_cast<uint8_t>((kRampBytes - 1) >> 8));
}

std::string Hex(uint8_t value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 15]};
}

// Prints the scan code when it changed since the last look.
void ShowKey(uint8_t& shown) {
  const uint8_t code = Data().startup.keyLatch.lastScanCode;
  if (code != shown) Print("key " + Hex(code) + "\r\n");
  shown = code;
}

}  // namespace

uint16_t TestProgramMain() {
  block = AllocParagraphs(kBlockParagraphs);
  HookKeyboard();
  SetMode(0x13);
  pc::Out8(0x3C8, 1);
  for (uint8_t c = 1; c < 16; ++c) {
    pc::Out8(0x3C9, static_cast<uint8_t>(c * 4));
    pc::Out8(0x3C9, 63);
    pc::Out8(0x3C9, static_cast<uint8_t>(63 - c * 4));
  }
  if (ResetDsp()) {
    PlayRamp();
  } else {
    Print("no card\r\n");
  }
  uint8_t shown = 0;
  for (int frame = 0; frame < kGraphicsFrames; ++frame) {
    WaitRetrace();
    for (uint16_t x = 0; x < 320; ++x) {
      pc::Poke8(pc::Far{static_cast<uint16_t>(frame * 320 + x), 0xA000},
                static_cast<uint8_t>((x + frame) % 15 + 1));
    }
    ShowKey(shown);
  }
  SetMode(0x03);
  Print("bye \x82t\x82\r\n");
  for (int frame = 0; frame < kTextFrames; ++frame) WaitRetrace();
  UnhookKeyboard();
  FreeBlock(block);
  return 0;
}

uint16_t HaltEarlyMain() {
  block = AllocParagraphs(kBlockParagraphs);
  if (!ResetDsp()) return 0;
  WaitRetrace();
  PlayRamp();
  pc::Regs wait;
  wait.ax = 0x8600;
  wait.dx = kHaltAfterUs;
  pc::Int(0x15, wait);
  WriteDsp(0xD0);
  FreeBlock(block);
  return 0;
}

uint16_t TimedRamp(uint8_t time_constant, int retraces) {
  block = AllocParagraphs(kBlockParagraphs);
  if (!ResetDsp()) return 0;
  WaitRetrace();
  PlayRamp(time_constant);
  for (int i = 0; i < retraces; ++i) WaitRetrace();
  WriteDsp(0xD0);
  FreeBlock(block);
  return 0;
}

uint16_t EndlessMain() {
  block = AllocParagraphs(kBlockParagraphs);
  SetMode(0x13);
  Print("endless\r\n");
  const bool card = ResetDsp();
  for (uint64_t frame = 0;; ++frame) {
    // The ramp lasts 90 ms, a little over six retraces.
    if (card && frame % 7 == 0) PlayRamp();
    WaitRetrace();
    pc::Poke8(pc::Far{static_cast<uint16_t>(frame % 64000), 0xA000},
              static_cast<uint8_t>(frame % 15 + 1));
  }
}

host::Program TestProgram(uint16_t (*mainRoutine)()) {
  // The intro's description (its settings file, its kinds of files) with this program's code.
  host::Program program;
  program.description = program::Veldrin();
  program.description.entry = [mainRoutine] { ProgramEntry(mainRoutine); };
  return program;
}

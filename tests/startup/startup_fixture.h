// A fresh machine with the program image loaded, its block shrunk as the start-up leaves it,
// a scratch block for paths and buffers, and the console bytes collected.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/pc.h"
#include "startup/data_segment.h"
#include "tests/support/program_machine.h"

class ConsoleBytes : public pc::MachineHost {
 public:
  void OnConsole(uint8_t byte) override { text += static_cast<char>(byte); }
  std::string text;
};

class StartupTest : public ::testing::Test {
 public:
  static constexpr uint16_t kScratchParagraphs = 0x1000;

  StartupTest() {
    machine().SetHost(&console_);
    // What ProgramEntry's shrink leaves: the program's block ends at the top of its stack.
    const pc::ProgramLayout& layout = machine().program();
    pc::Regs shrink;
    shrink.ax = 0x4A00;
    shrink.es = layout.psp;
    shrink.bx = static_cast<uint16_t>(layout.stack - layout.psp + layout.sp / 16 + 1);
    pc::Int(0x21, shrink);
    pc::Regs allocate;
    allocate.ax = 0x4800;
    allocate.bx = kScratchParagraphs;
    pc::Int(0x21, allocate);
    EXPECT_FALSE(shrink.carry || allocate.carry);
    scratch_ = pc::Far{0, allocate.ax};
  }

  pc::Machine& machine() { return program_.machine(); }
  pc::Dos& dos() { return machine().dos(); }
  ProgramMachine& program() { return program_; }
  const std::string& console() const { return console_.text; }

  // A zero-terminated string in the scratch block, each at its own place.
  pc::Far Text(const std::string& text) {
    const pc::Far at{next_text_, scratch_.segment};
    for (size_t i = 0; i < text.size(); ++i) pc::Poke8(at + static_cast<uint16_t>(i), text[i]);
    pc::Poke8(at + static_cast<uint16_t>(text.size()), 0);
    next_text_ = static_cast<uint16_t>(next_text_ + text.size() + 1);
    return at;
  }
  // 32 KiB of buffer in the upper half of the scratch block.
  pc::Far Buffer() const { return pc::Far{0x8000, scratch_.segment}; }
  std::string BufferText(uint16_t length) const {
    std::string text;
    for (uint16_t i = 0; i < length; ++i) text += static_cast<char>(pc::Peek8(Buffer() + i));
    return text;
  }

 private:
  ProgramMachine program_;
  ConsoleBytes console_;
  pc::Far scratch_{};
  uint16_t next_text_ = 0;
};

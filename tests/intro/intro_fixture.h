// A fresh machine with small data files of the intro's formats, and runs of the whole program
// with scripted keys, watched at every retrace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "tests/support/program_machine.h"

// Scan codes for scripted keys; the arrows are sent without their E0h prefix, which the latch
// drops anyway.
constexpr uint8_t kEsc = pc::key::kEsc.make;
constexpr uint8_t kEnter = pc::key::kEnter.make;
constexpr uint8_t kUp = pc::key::kUp.make;
constexpr uint8_t kDown = pc::key::kDown.make;
constexpr uint8_t kSpace = pc::key::kSpace.make;
constexpr uint8_t kRelease = pc::kBreakBit;

// A byte from the keyboard at the start of a retrace.
struct KeyByte {
  uint64_t frame;
  uint8_t code;
};
// Press at frame, release three retraces later.
void Tap(std::vector<KeyByte>& keys, uint64_t frame, uint8_t scan);

// Small data files: a sprite sheet whose glyph k is a 6 x 7 block of colour 100 + k at the
// top left of its cell, the rest transparent (the space wholly transparent), a menu picture, a note
// table and an 8-channel song of 25 instruments.
std::vector<uint8_t> SpriteSheet();
// Colour (x + y) % 200 + 1 everywhere, with transparent pixels in column x % 7 = 0; busyTitle
// makes every other pixel of the title rectangle transparent, so that it packs too large.
std::vector<uint8_t> MenuPicture(bool busyTitle = false);
std::vector<uint8_t> NoteTable();
std::vector<uint8_t> Song();
// A song that the loader refuses: no channel is enabled.
std::vector<uint8_t> SongWithoutChannels();

struct RunResult {
  int status = -1;
  std::string console;
  std::vector<uint8_t> sound;
  uint64_t frames = 0;
};

class IntroTest : public ::testing::Test {
 public:
  IntroTest() { NewMachine({}); }

  // Replaces the machine (for another memory size or card); its data directory is empty.
  void NewMachine(pc::MachineConfig config);
  pc::Machine& machine() { return program_->machine(); }
  ProgramMachine& program() { return *program_; }

  // Every data file; config = the bytes of VELDRIN.CFG.
  void WriteDataFiles(const std::vector<uint8_t>& config = {1, 0x20, 5, 1},
                      const std::string& script = "Hello\r\n\\P10\\X");
  void Remove(const std::string& name);
  std::vector<uint8_t> FileBytes(const std::string& name);

  // What program code may call outside a run: the program's block shrunk as the start-up
  // does, mode 13h, the sprite sheet and the font.
  void ShrinkProgramBlock();
  void LoadIntroGraphics();
  // Takes memory away until no block of at least paragraphs can be had.
  void ExhaustMemory(uint16_t paragraphs);

  // Runs the whole program from its entry; watch is called at every retrace after the keys of
  // that frame went in. The machine stops with status 3 at maxFrames.
  RunResult Run(const std::vector<KeyByte>& keys,
                const std::function<void(uint64_t)>& watch = nullptr, uint64_t maxFrames = 20000);

  std::unique_ptr<ProgramMachine> program_;
};

// Console bytes of a run that start with the boot banner.
std::string Banner();

#include "tests/intro/intro_fixture.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "intro/main_flow.h"
#include "platform/keyboard_controller.h"
#include "platform/pc.h"
#include "startup/memory_blocks.h"
#include "startup/program_entry.h"
#include "tools/pcx/pcx_writer.h"
#include "tools/s3m/s3m_writer.h"
#include "vga/palette.h"

namespace {

// Entry i is red i, green 255 - i and blue i / 2, so entry 100 is (100, 155, 50).
std::array<uint8_t, 768> GreyRamp() {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<uint8_t>(i / 2);
  }
  return palette;
}

class ScriptedHost : public pc::MachineHost {
 public:
  ScriptedHost(const std::vector<KeyByte>& keys, const std::function<void(uint64_t)>& watch,
               uint64_t maxFrames, pc::Machine& machine, RunResult& result)
      : keys_(keys), watch_(watch), maxFrames_(maxFrames), machine_(machine), result_(result) {}

  void OnRetrace(uint64_t frame) override {
    result_.frames = frame;
    for (const KeyByte& key : keys_) {
      if (key.frame == frame) machine_.keyboard().Push(key.code);
    }
    if (watch_) watch_(frame);
    if (frame >= maxFrames_) throw pc::MachineStop{3};
  }
  void OnSound(std::span<const uint8_t> bytes, uint32_t /*rate_hz*/) override {
    result_.sound.insert(result_.sound.end(), bytes.begin(), bytes.end());
  }
  void OnConsole(uint8_t byte) override { result_.console.push_back(static_cast<char>(byte)); }

 private:
  const std::vector<KeyByte>& keys_;
  const std::function<void(uint64_t)>& watch_;
  uint64_t maxFrames_;
  pc::Machine& machine_;
  RunResult& result_;
};

}  // namespace

void Tap(std::vector<KeyByte>& keys, uint64_t frame, uint8_t scan) {
  keys.push_back({frame, scan});
  keys.push_back({frame + 3, static_cast<uint8_t>(scan | kRelease)});
}

std::vector<uint8_t> SpriteSheet() {
  constexpr int kSpaceGlyph = 47;
  std::vector<uint8_t> pixels(320 * 200, 0);
  // The glyphs stand in an 8 x 8 grid from (32, 80): glyph 10 is at (48, 88) in colour 110. The
  // colours end at 163 and so never meet the transparent FFh.
  for (int k = 0; k < 64; ++k) {
    const int left = 32 + 8 * (k % 8);
    const int top = 80 + 8 * (k / 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool transparent = x >= 6 || y >= 7 || k == kSpaceGlyph;
        pixels[(top + y) * 320 + left + x] = transparent ? 0xFF : static_cast<uint8_t>(100 + k);
      }
    }
  }
  return pcx::Write(320, 200, pixels, GreyRamp());
}

std::vector<uint8_t> MenuPicture(bool busyTitle) {
  std::vector<uint8_t> pixels(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t colour = x % 7 == 0 ? 0xFF : static_cast<uint8_t>((x + y) % 200 + 1);
      // A checkerboard of FFh and 7 leaves no run longer than one pixel in any row of the
      // rectangle, x 29 to 281 and y 13 to 84.
      if (busyTitle && x >= 29 && x <= 281 && y >= 13 && y <= 84) {
        colour = (x + y) % 2 == 0 ? 0xFF : 7;
      }
      pixels[y * 320 + x] = colour;
    }
  }
  return pcx::Write(320, 200, pixels, GreyRamp());
}

// 108 words with the high byte first: the first is 00 40, the last 40h + 107 * 6 = 706, stored as
// 02 C2.
std::vector<uint8_t> NoteTable() {
  std::vector<uint8_t> table;
  for (int i = 0; i < 108; ++i) {
    const uint16_t step = static_cast<uint16_t>(0x40 + i * 6);
    table.push_back(static_cast<uint8_t>(step >> 8));
    table.push_back(static_cast<uint8_t>(step));
  }
  return table;
}

namespace {

s3m::Module FixtureModule() {
  s3m::Module module;
  module.title = "fixture";
  module.channels = 8;
  // Pattern 0 is played once; 255 marks the end of the order list.
  module.orders = {0, 255};
  module.patterns.resize(1);
  for (int row = 0; row < s3m::Pattern::kRows; row += 8) {
    s3m::Cell& cell = module.patterns[0].rows[row][0];
    cell.note = s3m::Note(4, row / 8);
    cell.instrument = 1;
    cell.volume = 48;
  }
  for (int i = 0; i < 25; ++i) {
    s3m::Instrument instrument;
    instrument.name = "square " + std::to_string(i + 1);
    for (int n = 0; n < 400; ++n) {
      // A square wave 20h either side of the middle 80h. The first instrument changes level every
      // 4 samples, the last every 28.
      instrument.data.push_back(static_cast<uint8_t>((n / (4 + i)) % 2 ? 0xA0 : 0x60));
    }
    module.instruments.push_back(instrument);
  }
  return module;
}

}  // namespace

std::vector<uint8_t> Song() {
  return s3m::Write(FixtureModule());
}

std::vector<uint8_t> SongWithoutChannels() {
  std::vector<uint8_t> song = Song();
  // The 32 channel settings at offset 40h: FFh is an unused channel.
  std::fill(song.begin() + 0x40, song.begin() + 0x60, 0xFF);
  return song;
}

std::string Banner() {
  return "KVT Pocket Playfield Library booting...\n\r";
}

void IntroTest::NewMachine(pc::MachineConfig config) {
  // The old machine goes before the new one is built; assignment alone would have both alive for a
  // moment. If the constructor throws, program_ stays empty until a later call succeeds.
  program_.reset();
  program_ = std::make_unique<ProgramMachine>(std::move(config));
}

void IntroTest::WriteDataFiles(const std::vector<uint8_t>& config, const std::string& script) {
  program_->WriteFile("VELDRIN.CFG", config);
  program_->WriteFile("NOTTABLE.SB", NoteTable());
  program_->WriteFile("veldrin.s3m", Song());
  program_->WriteFile("SPRITES.PCX", SpriteSheet());
  program_->WriteFile("SMENU.PCX", MenuPicture());
  program_->WriteFile("veldrin.txt", script);
}

void IntroTest::Remove(const std::string& name) {
  std::filesystem::remove(program_->data_dir() / name);
}

// A missing file gives an empty vector, just as an empty file does, so a test for absence has to
// ask the file system.
std::vector<uint8_t> IntroTest::FileBytes(const std::string& name) {
  std::ifstream in(program_->data_dir() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed ASSERT leaves only this function: the test is marked as failed, but its caller goes on.
void IntroTest::ShrinkProgramBlock() {
  ASSERT_TRUE(program_->ShrinkProgramBlock()) << "shrinking the program block failed";
}

void IntroTest::LoadIntroGraphics() {
  ShrinkProgramBlock();
  SetVideoMode(0x13);
  ASSERT_EQ(LoadGraphics(), 0);
}

// Takes blocks of 8000h paragraphs until none is left, then of half that size, and so on down to
// the first size not above the limit. For 300h it ends with 200h, so smaller blocks may remain
// free. The blocks are not given back. The limit must be at least 1, or the loop would go on to
// ask for blocks of size 0.
void IntroTest::ExhaustMemory(uint16_t paragraphs) {
  for (uint32_t size = 0x8000;; size /= 2) {
    while (!AllocParagraphs(static_cast<uint16_t>(size)).IsNull()) {
    }
    if (size <= paragraphs) break;
  }
}

RunResult IntroTest::Run(const std::vector<KeyByte>& keys,
                         const std::function<void(uint64_t)>& watch, uint64_t maxFrames) {
  RunResult result;
  ScriptedHost host(keys, watch, maxFrames, machine(), result);
  machine().SetHost(&host);
  result.status = machine().Run([] { ProgramEntry(IntroMain); });
  // The host is a local object, so the machine must let go of it before Run returns.
  machine().SetHost(nullptr);
  // The fault is read only when the check fails, that is, when there is one.
  EXPECT_FALSE(machine().fault().has_value()) << *machine().fault();
  return result;
}

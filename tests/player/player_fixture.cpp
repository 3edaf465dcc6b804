/*
 * Gives the player tests a simulated DOS machine on which the real loader and mixer run. Init
 * writes a note table and starts the player, the Load functions put a file on the machine's disk
 * and hand its name to LoadSong, and StartMixing prepares a buffer that Step then fills byte by
 * byte. Init has to come before loading, and StartMixing before the first Step.
 */
#include "tests/player/player_fixture.h"

#include <cstring>

#include "player/mixer.h"
#include "player/player_dos.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "startup/data_segment.h"

// The whole part sits in the low byte and the fraction in the high byte: note 35 gives 2 and 3 *
// 16 = 30h, so 3002h.
uint16_t TestStep(int note) {
  return static_cast<uint16_t>((note >> 4) | ((note & 15) * 16) << 8);
}

PlayerTest::PlayerTest(pc::MachineConfig config) : program_(std::move(config)) {
  // DOS gave the program all memory; keep PSP, data and stack, as the start-up does.
  EXPECT_TRUE(program_.ShrinkProgramBlock()) << "shrinking the program block failed";
}

PlayerData& PlayerTest::player() {
  return Data().player;
}

void PlayerTest::WriteNoteTable(std::span<const uint8_t> bytes) {
  program_.WriteFile("NOTTABLE.SB", bytes);
}

void PlayerTest::Init() {
  std::vector<uint8_t> table;
  for (int n = 0; n < kNoteCount; ++n) {
    table.push_back(static_cast<uint8_t>(TestStep(n)));
    table.push_back(static_cast<uint8_t>(TestStep(n) >> 8));
  }
  // The file must exist before InitPlayer runs, which returns -2 without it.
  WriteNoteTable(table);
  ASSERT_EQ(InitPlayer(), 0);
}

int16_t PlayerTest::LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
  program_.WriteFile(name, bytes);
  return LoadSong(Text(name));
}

int16_t PlayerTest::Load(const s3m::Module& module, const std::string& name) {
  return LoadBytes(s3m::Write(module), name);
}

// The block holds 4 paragraphs, 64 bytes with the terminator. A later call overwrites the text, so
// an earlier pointer then names the new string.
pc::Far PlayerTest::Text(const std::string& text) {
  EXPECT_LT(text.size(), 64u);
  if (text_.IsNull()) {
    text_ = PlayerAlloc(4);
    EXPECT_FALSE(text_.IsNull());
  }
  const pc::Far at = text_;
  std::memcpy(pc::Mem().Span(at, static_cast<uint32_t>(text.size() + 1)), text.c_str(),
              text.size() + 1);
  return at;
}

void PlayerTest::StartMixing() {
  if (mix_buffer_.IsNull()) {
    mix_buffer_ = PlayerAlloc(0x1000);
    ASSERT_FALSE(mix_buffer_.IsNull());
  }
  player().DmaBuffer = mix_buffer_;
  ResetSequencer();
  UpdateTickLength();
  player().writeIndex = 0;
  player().blockReady = 1;
}

uint8_t PlayerTest::Step() {
  PlayerData& p = player();
  // At 100h the block is full. Rewinding and setting blockReady again keeps the mixer within the
  // first 256 bytes of the buffer.
  if (p.writeIndex == 0x100) {
    p.writeIndex = 0;
    p.blockReady = 1;
  }
  const uint16_t before = p.writeIndex;
  MixStep();
  EXPECT_EQ(+p.writeIndex, before + 1) << "MixStep wrote no byte";
  return pc::Peek8(p.DmaBuffer + before);
}

std::vector<uint8_t> PlayerTest::Steps(size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(Step());
  return bytes;
}

std::vector<uint8_t> PlayerTest::SampleBytes(uint32_t at, size_t count) {
  const uint8_t* base = pc::Mem().Span(player().SampleMemory, 0x40000);
  return std::vector<uint8_t>(base + at, base + at + count);
}

std::array<uint8_t, 5> PlayerTest::Cell(int pattern, int row, int channel) {
  const uint8_t* base = pc::Mem().Span(player().PatternMemory, 0x10000);
  // Cells lie row by row, 5 bytes each. With 4 channels, pattern 1, row 2, channel 3 starts at (66
  // * 4 + 3) * 5 = 1335, so the result depends on the channelCount of the loaded song.
  const size_t at = ((64 * pattern + row) * player().channelCount + channel) * 5;
  std::array<uint8_t, 5> cell;
  std::memcpy(cell.data(), base + at, 5);
  return cell;
}

InstrumentRecord PlayerTest::Record(int k) {
  // The 16-byte records stand at the start of SampleMemory, ahead of the sample data.
  return pc::Ref<InstrumentRecord>(player().SampleMemory + static_cast<uint16_t>(16 * k));
}

s3m::Module SimpleModule(int channels, int patterns) {
  s3m::Module m;
  m.title = "test";
  m.channels = channels;
  m.patterns.resize(patterns);
  // Plays each pattern once in order, then ends: 3 patterns give 0, 1, 2, 255.
  for (int p = 0; p < patterns; ++p) m.orders.push_back(static_cast<uint8_t>(p));
  m.orders.push_back(255);
  return m;
}

s3m::Instrument Sample(std::vector<uint8_t> data, uint8_t volume) {
  s3m::Instrument in;
  in.name = "sample";
  in.data = std::move(data);
  in.volume = volume;
  return in;
}

std::vector<uint8_t> Ramp(size_t length, uint8_t first) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

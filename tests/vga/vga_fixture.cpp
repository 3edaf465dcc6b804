/*
 * Prepares the machine the VGA tests share and reaches into its memory for them. The constructor
 * shrinks the program's block before anything is allocated, since Alloc needs free arena memory.
 * Text builds on Alloc and Poke, and no helper here releases a block, so what a test takes stays
 * taken.
 */
#include "tests/vga/vga_fixture.h"

#include <cstring>

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "vga/palette.h"

VgaTest::VgaTest() {
  // DOS gave the program all memory; keep PSP, data and stack, as the start-up does.
  EXPECT_TRUE(program_.ShrinkProgramBlock()) << "shrinking the program block failed";
  SetVideoMode(0x13);
}

uint8_t* VgaTest::screen() {
  return pc::Mem().Span(pc::Far{0, 0xA000}, 0x10000);
}

void VgaTest::FillVideoMemory(uint8_t on_screen, uint8_t beyond) {
  std::memset(screen(), on_screen, 64000);
  std::memset(screen() + 64000, beyond, 0x10000 - 64000);
}

bool VgaTest::BeyondScreenIs(uint8_t value) {
  for (int i = 64000; i < 0x10000; ++i) {
    if (screen()[i] != value) return false;
  }
  return true;
}

pc::Far VgaTest::Alloc(uint16_t paragraphs) {
  const pc::Far block = AllocParagraphs(paragraphs);
  // A failure is only recorded here: the test runs on and gets the null block back.
  EXPECT_FALSE(block.IsNull()) << "no block of " << paragraphs << " paragraphs";
  return block;
}

void VgaTest::Poke(pc::Far at, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) pc::Poke8(at + static_cast<uint16_t>(i), bytes[i]);
}

std::vector<uint8_t> VgaTest::Peek(pc::Far at, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = pc::Peek8(at + static_cast<uint16_t>(i));
  return bytes;
}

pc::Far VgaTest::Text(const std::string& text) {
  // The added paragraph leaves room for the terminator: 15 characters and the zero fill one
  // paragraph, 16 characters get two.
  const pc::Far at = Alloc(static_cast<uint16_t>(text.size() / 16 + 1));
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  Poke(at, bytes);
  return at;
}

void VgaTest::ExhaustMemory(uint16_t paragraphs) {
  // Largest first, then ever smaller pieces, until not even the asked size is left.
  for (uint32_t size = 0x8000;; size /= 2) {
    // The condition does the taking, and the addresses are dropped. Each size is tried until it
    // fails before it is halved; for 5 paragraphs the last size is 4, so no block of 5 remains.
    while (!AllocParagraphs(static_cast<uint16_t>(size)).IsNull()) {
    }
    if (size <= paragraphs) break;
  }
}

void VgaTest::ArmMixer() {
  PlayerData& player = Data().player;
  // 0x1000 paragraphs are 64 KiB.
  player.DmaBuffer = Alloc(0x1000);
  player.channelCount = 0;
  player.samplesPerRow = 0xFFFF;  // no row ends while the test runs
  player.writeIndex = 0;
  player.blockReady = 1;
}

uint16_t VgaTest::MixCalls() {
  return Data().player.writeIndex;
}

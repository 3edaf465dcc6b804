// The intro's own loaders take the built files on a fresh machine, and print nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/pc.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/support/program_machine.h"
#include "tests/tools/built_files.h"
#include "vga/font.h"
#include "vga/packed_image.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

class ConsoleHost : public pc::MachineHost {
 public:
  void OnConsole(uint8_t byte) override { console.push_back(static_cast<char>(byte)); }
  std::string console;
};

class LoadersTest : public ::testing::Test {
 protected:
  LoadersTest() {
    for (const char* name : {"NOTTABLE.SB", "veldrin.s3m", "SPRITES.PCX", "SMENU.PCX"})
      program_.WriteFile(name, ReadBuilt(name));
    program_.machine().SetHost(&host_);
    // DOS gave the program all memory; keep PSP, data and stack, as the start-up does.
    EXPECT_TRUE(program_.ShrinkProgramBlock());
  }
  ~LoadersTest() override { program_.machine().SetHost(nullptr); }

  pc::Far Block(uint16_t paragraphs) {
    const pc::Far block = AllocParagraphs(paragraphs);
    EXPECT_FALSE(block.IsNull());
    return block;
  }
  pc::Far Text(const std::string& text) {
    const pc::Far at = Block(4);
    std::memcpy(pc::Mem().Span(at, static_cast<uint32_t>(text.size() + 1)), text.c_str(),
                text.size() + 1);
    return at;
  }

  ProgramMachine program_;
  ConsoleHost host_;
};

TEST_F(LoadersTest, SpriteSheetLoadsAndTheFontIsCutFromIt) {
  SetVideoMode(0x13);
  ASSERT_EQ(LoadPcx(Text("SPRITES.PCX")), 0);
  EXPECT_EQ(BuildFont(), 0);
  EXPECT_EQ(host_.console, "");
}

// The show packs the title rectangle into a block of 22,736 bytes and refuses above 22,720.
TEST_F(LoadersTest, MenuPictureLoadsAndItsTitlePacksWithinTheShowsLimit) {
  SetVideoMode(0x13);
  ASSERT_EQ(LoadPcx(Text("smenu.pcx")), 0);
  const uint16_t packed = PackImage(29, 13, 281, 84, Block(1421));
  EXPECT_LE(static_cast<int16_t>(packed), 22720);
  EXPECT_GT(packed, 72);  // more than the 72 row ends: the logo is there
  EXPECT_EQ(host_.console, "");
}

TEST_F(LoadersTest, SongLoadsIntoThePlayerWithEightChannels) {
  ASSERT_EQ(InitPlayer(), 0);
  ASSERT_EQ(LoadSong(Text("veldrin.s3m")), 0);
  const auto& player = Data().player;
  EXPECT_EQ(player.channelCount, 8);
  EXPECT_GE(player.instrumentCount, 25);
  EXPECT_LE(player.patternCount, 25);
  EXPECT_EQ(host_.console, "");
  FreePlayer();
}

}  // namespace

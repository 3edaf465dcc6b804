// The intro itself through the launcher: what DOS prints while the screen is in mode 13h is
// drawn there by the BIOS teletype, and a screenshot of the end shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/launcher.h"
#include "platform/fonts.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"
#include "tests/host/png_reader.h"

namespace {

class IntroScreenTest : public HostTest {
 protected:
  IntroScreenTest() {
    std::filesystem::copy(VELDRIN_DATA_DIR, dir() / "data",
                          std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::recursive);
  }
  // The glyph rows of the 8x8 cell at column, row whose pixels have colour.
  static std::array<uint8_t, 8> Cell(const IndexedPng& png, int column, int row, uint8_t colour) {
    std::array<uint8_t, 8> bits{};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (png.pixels[(row * 8 + y) * png.width + column * 8 + x] == colour) bits[y] |= 0x80 >> x;
      }
    }
    return bits;
  }
};

// The settings have the sound off and the card at 220h; the machine's card is at 240h. Turning
// the sound on in the set-up screen and accepting resets a card that is not there, and the
// player's fatal text goes through DOS onto the set-up screen before the program ends.
TEST_F(IntroScreenTest, TheCardsFatalTextIsDrawnOverTheSetUpScreen) {
  {
    std::ofstream config(dir() / "data" / "VELDRIN.CFG", std::ios::binary | std::ios::trunc);
    config.write("\x00\x20\x05\x01", 4);
  }
  const host::Program intro{program::Veldrin(), nullptr, "", std::nullopt};
  std::ostringstream out, err;
  const int status =
      host::Launch({"--headless", "--data", Path("data"), "--sb", "240,5,1", "--keys",
                    "700:Down 720:Enter 900:Enter 920:Down 940:Down 960:Down 980:Down 1000:Enter",
                    "--screenshot", "end:" + Path("end.png"), "--max-frames", "3000"},
                   intro, out, err);
  EXPECT_EQ(status, 36) << err.str();
  const std::string fatal = "Erreur fatale sur DSP:carte absente ou adresse E/S de base erronn";
  ASSERT_NE(out.str().find(fatal), std::string::npos) << out.str();

  const IndexedPng png = ReadIndexedPng(Path("end.png"));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  // 40 characters a row, in DOS's colour 7 on colour 0, from row 1: the intro printed its
  // "Initialization successfull..." line on row 0 when it entered mode 13h, and the menu's
  // picture was drawn over it.
  for (size_t i = 0; i < fatal.size(); ++i) {
    const int column = static_cast<int>(i % 40), row = 1 + static_cast<int>(i / 40);
    const auto& glyph = pc::kGraphicsFont.glyphs[static_cast<uint8_t>(fatal[i])];
    EXPECT_EQ(Cell(png, column, row, 7), glyph) << "'" << fatal[i] << "' at " << column;
    const std::array<uint8_t, 8> background = Cell(png, column, row, 0);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(background[y] | glyph[y], 0xFF) << column;
  }
  // Below the text the set-up screen is still there.
  const auto below = png.pixels.begin() + 24 * 320;
  EXPECT_GT(std::count_if(below, png.pixels.end(), [](uint8_t p) { return p != 0 && p != 7; }),
            10000);
}

}  // namespace

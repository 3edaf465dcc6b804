// The intro's description for its hosts against the intro itself: the card settings its set-up
// screen steps through, the keys a page passes on, the size of its settings file and of its
// data files beside their kinds' limits.
#include "program/veldrin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "intro/menu_cursor.h"
#include "intro/setup_screen.h"
#include "platform/observations.h"
#include "startup/data_segment.h"
#include "tests/intro/intro_fixture.h"

namespace {

namespace fs = std::filesystem;

class DescriptionTest : public IntroTest {
 public:
  DescriptionTest() {
    WriteDataFiles();
    LoadIntroGraphics();
    CreateMenuCursor();
  }
  // Every value action steps field through from start, in the order the screen offers them.
  template <class T>
  std::set<T> Cycle(pc::Routine action, uint8_t SoundSettings::*field, uint8_t start,
                    T (*value)(uint8_t)) {
    SoundSettings& copy = Data().intro.SetupCopy;
    copy.*field = start;
    std::set<T> seen;
    for (int step = 0; step < 16; ++step) {
      seen.insert(value(copy.*field));
      action(0);
    }
    return seen;
  }
};

TEST_F(DescriptionTest, TheSetUpScreensChoicesAreTheOnesItStepsThrough) {
  const program::CardChoices& choices = program::Veldrin().setup_card;
  const pc::SoundBlasterConfig card{};  // the machine's default card, which the built data names
  const auto ports = Cycle<uint16_t>(
      NextPort, &SoundSettings::portByte, static_cast<uint8_t>(card.base_port - 0x200),
      [](uint8_t byte) { return static_cast<uint16_t>(0x200 + byte); });
  const auto irqs =
      Cycle<uint8_t>(NextIrq, &SoundSettings::irqLine, card.irq, [](uint8_t line) { return line; });
  const auto dmas = Cycle<uint8_t>(NextDma, &SoundSettings::dmaChannel, card.dma,
                                   [](uint8_t channel) { return channel; });
  EXPECT_EQ(ports, std::set<uint16_t>(choices.ports.begin(), choices.ports.end()));
  EXPECT_EQ(irqs, std::set<uint8_t>(choices.irqs.begin(), choices.irqs.end()));
  EXPECT_EQ(dmas, std::set<uint8_t>(choices.dmas.begin(), choices.dmas.end()));
  EXPECT_TRUE(choices.Offers(card));
}

// The page passes on only the keys the description lists, by the names of their positions:
// each must be a key of the PC's keyboard whose name leads back to it.
TEST(DescriptionKeysTest, EveryKeyTheIntroReadsHasAPositionThatLeadsBackToIt) {
  const std::vector<pc::ScanKey>& keys = program::Veldrin().keys;
  for (pc::ScanKey key : {pc::key::kUp, pc::key::kDown, pc::key::kEnter, pc::key::kEsc}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << "a menu key is missing";
  }
  for (pc::ScanKey key : keys) {
    const std::string_view code = pc::CodeOf(key);
    ASSERT_NE(code, "") << int{key.make};
    EXPECT_EQ(pc::KeyByCode(code), key) << code;
  }
}

// The built data files as the intro reads them: its settings file holds what it writes back,
// and no file is beyond its kind's limit (which would explain a mistake that is none).
TEST(DescriptionFilesTest, TheBuiltDataFitTheDescription) {
  const program::Description& d = program::Veldrin();
  const fs::path built = VELDRIN_DATA_DIR;
  if (!fs::exists(built / d.settings_file)) GTEST_SKIP() << "no built data";
  EXPECT_EQ(fs::file_size(built / d.settings_file), d.settings_bytes);
  int with_kind = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(built)) {
    const pc::FileKind* kind = pc::KindOf(file.path().filename().string(), d.file_kinds);
    if (!kind) continue;
    ++with_kind;
    EXPECT_LE(file.file_size(), kind->limit_bytes) << file.path();
  }
  EXPECT_GE(with_kind, 4);  // the pictures, the module, the text and the settings
}

}  // namespace

// The modules in the shared test data were written by trackers and tools nobody here wrote.
// Each must load (or fail) and play without harm; the sanitizer build checks every access. What
// is said of each (the render tool, the explanations) is what the loader did with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/dos.h"
#include "player/player_memory.h"
#include "player/song_check.h"
#include "player/sound_effects.h"
#include "startup/data_segment.h"
#include "tests/player/player_fixture.h"

namespace {

namespace fs = std::filesystem;

class RealModulesTest : public PlayerTest {
 protected:
  // Whether DOS saw a read of name that the file could not fill.
  bool ReadCameShort(const std::string& name) {
    for (const pc::Observation& o : machine().observations().all()) {
      if (const auto* s = std::get_if<pc::FileShort>(&o); s && s->name == name) return true;
    }
    return false;
  }
};

TEST_F(RealModulesTest, EveryModuleLoadsOrFailsAndPlaysWithoutHarm) {
  const fs::path dir = VELDRIN_TESTDATA_S3M;
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no shared test modules at " << dir;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".s3m") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int loaded = 0, number = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    FreePlayer();
    Init();
    // A name of its own: DOS reports a file's first read that came short once a name.
    const std::string name = "m" + std::to_string(number++) + ".s3m";
    const int16_t result = LoadBytes(bytes, name);
    EXPECT_TRUE(result == 0 || result == -1);
    const SongCheck judged = CheckSong(bytes);
    EXPECT_EQ(judged.refusal.has_value(), result != 0) << judged.refusal.value_or("no refusal");
    EXPECT_EQ(judged.cut_short.has_value(), ReadCameShort(name))
        << judged.cut_short.value_or("not cut short");
    EXPECT_TRUE(machine().dos().ArenaIntact());
    if (result != 0) continue;
    ++loaded;
    EXPECT_LE(+player().channelCount, kChannelSlots);
    StartMixing();
    // About two seconds of sound, with effects on the effect slot now and then.
    for (int i = 0; i < 100; ++i) {
      Steps(1000);
      if (i % 10 == 0) PlaySound(23);
      if (i % 10 == 5) PlayNote(7, 25, 32);
    }
    EXPECT_TRUE(machine().dos().ArenaIntact());
  }
  EXPECT_GT(loaded, 30) << "most of the modules are plain enough to load";
}

}  // namespace

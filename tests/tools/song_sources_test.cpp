// Song sources that the player could not play as written are refused, naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/built_files.h"
#include "tools/databuilder/song.h"
#include "tools/databuilder/source_text.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a small set of song sources without patterns, which the test adds to or replaces
// through Write. Tests in one process share the directory's name, so the destructor has to remove
// it before the next test starts.
class SongSourcesTest : public ::testing::Test {
 protected:
  SongSourcesTest()
      : dir_(fs::temp_directory_path() / ("veldrin-song-" + std::to_string(getpid()))) {
    fs::create_directories(dir_ / "patterns");
    Write("song.txt", "title t\nspeed 6\ntempo 125\norders 0 0\n");
    Write("instruments.txt", "01 beep wave=square length=0.1\n");
    Write("phrases.txt", "");
  }
  ~SongSourcesTest() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream replaces an earlier file of that name and closes at the end of the
    // statement, so the builder reads the full text.
    std::ofstream(dir_ / name) << text;
  }
  // An accepted song gives ""; exceptions other than SourceError pass through and fail the test.
  std::string Error() {
    try {
      databuilder::BuildSong(dir_);
    } catch (const databuilder::SourceError& error) {
      return error.what();
    }
    return "";
  }

  fs::path dir_;
};

TEST_F(SongSourcesTest, AcceptsASmallSongThatJumpsBack) {
  Write("patterns/00-a.txt", "ch1 C-4/01 .62 B01\n");
  EXPECT_EQ(Error(), "");
  const auto song = databuilder::BuildSong(dir_);
  // The end marker, doubled to make the count even.
  EXPECT_EQ(song.module.orders, (std::vector<uint8_t>{0, 0, 255, 255}));
  // At speed 6 and tempo 125 a row lasts 6,732,000 * 6 / (64 * 125) = 5049 card steps, so 64 rows
  // take about 7.11 seconds.
  EXPECT_NEAR(song.timing.seconds_to_loop, 64 * 5049 / (1'000'000.0 / 22.0), 1e-9);
}

TEST_F(SongSourcesTest, RefusesWhatThePlayerWouldGetWrong) {
  struct Case {
    const char* pattern;
    const char* orders;
    const char* message;
  } cases[] = {
      {"ch7 C-4/01 .63\nch1 .63 B01\n", "0 0", "seventh channel is kept"},
      {"ch1 C-4/01 .63\n", "0 0", "ends with a B jump"},
      {"ch1 C-4/02 .62 B01\n", "0 0", "no such instrument"},
      {"ch1 .63 B05\n", "0 0", "B jumps past the order list"},
      {"ch1 C-4/01/O20 .62 B01\n", "0 0", "O starts past the sample's end"},
      {"ch1 .63 B01\n", "0 1", "order names pattern 1"},
      {"ch1 .63 B00\n", "0 0", "the info must not be 00"},
  };
  // Both files are overwritten for each case, so no fault carries over to the next. In the O20
  // case the start is 0x20 * 256 = 8192 bytes in, while 0.1 seconds at 8363 bytes a second is only
  // 836.
  for (const Case& c : cases) {
    Write("patterns/00-a.txt", c.pattern);
    Write("song.txt", std::string("orders ") + c.orders + "\n");
    const std::string error = Error();
    EXPECT_NE(error.find(c.message), std::string::npos) << c.pattern << " gave: " << error;
  }
}

// Pattern files are numbered from 00 without gaps, so 02 straight after 00 is refused and the
// message gives the name expected.
TEST_F(SongSourcesTest, RefusesPatternFilesOutOfSequence) {
  Write("patterns/00-a.txt", "ch1 .63 B01\n");
  Write("patterns/02-c.txt", "ch1 .64\n");
  EXPECT_NE(Error().find("named 01-name.txt"), std::string::npos) << Error();
}

// Five samples of 7 * 8363 bytes come to 292,705, over the limit, while four would fit at 234,164.
// Each one alone stays below 65,536, so it is the sum that is refused.
TEST_F(SongSourcesTest, RefusesSamplesBeyondTheSampleMemory) {
  Write("patterns/00-a.txt", "ch1 .63 B01\n");
  std::string instruments;
  for (int i = 1; i <= 5; ++i)
    instruments += "0" + std::to_string(i) + " long wave=sine length=7\n";  // 58,541 bytes each
  Write("instruments.txt", instruments);
  EXPECT_NE(Error().find("of 262144"), std::string::npos) << Error();
}

// The same sources make the same bytes: the builder run again matches the build's files.
TEST(Databuilder, MakesTheSameBytesEveryTime) {
  const fs::path out = fs::temp_directory_path() / ("veldrin-rebuild-" + std::to_string(getpid()));
  const std::string command = std::string(VELDRIN_DATABUILDER) + " " + VELDRIN_ASSETS_DIR + " " +
                              out.string() + " >/dev/null";
  // A failed run leaves nothing worth comparing, so the test stops here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name :
       {"VELDRIN.CFG", "NOTTABLE.SB", "veldrin.s3m", "SPRITES.PCX", "SMENU.PCX", "veldrin.txt"}) {
    std::ifstream in(out / name, std::ios::binary);
    const std::vector<uint8_t> again(std::istreambuf_iterator<char>(in), {});
    // EXPECT lets the loop name each file that differs and still reach the removal below.
    EXPECT_EQ(again, ReadBuilt(name)) << name;
  }
  fs::remove_all(out);
}

}  // namespace

// Malformed asset sources stop the builder with the file and line of the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tools/databuilder/config_file.h"
#include "tools/databuilder/glyphs.h"
#include "tools/databuilder/instruments.h"
#include "tools/databuilder/pattern_text.h"
#include "tools/databuilder/picture.h"
#include "tools/databuilder/source_text.h"

namespace {

namespace fs = std::filesystem;
using databuilder::Phrases;

// Writes one faulty source at a time into a directory of its own, runs the reading step on it and
// compares the start of the error with the path and line. The directory goes with the fixture, so
// no source is left for the next test.
class SourceErrorsTest : public ::testing::Test {
 protected:
  SourceErrorsTest()
      : dir_(fs::temp_directory_path() / ("veldrin-sources-" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
  }
  ~SourceErrorsTest() override { fs::remove_all(dir_); }

  // Returns the path as the step receives it, which is also how the expected message begins.
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  // The error a step gives for a source, "" when it gives none.
  static std::string ErrorOf(const std::function<void()>& step) {
    // Only SourceError counts as a refusal; another exception leaves this function and fails the
    // test.
    try {
      step();
    } catch (const databuilder::SourceError& error) {
      return error.what();
    }
    return "";
  }
  std::string PatternError(const std::string& text) {
    // The phrase fills four rows: the note takes one and ".3" three empty ones.
    const Phrases phrases = {{"four", {"C-4/01", ".3"}}};
    const fs::path path = Write("00-test.txt", text);
    return ErrorOf([&] { databuilder::ReadPattern(path, phrases); });
  }

  fs::path dir_;
};

TEST_F(SourceErrorsTest, PatternFaultsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"ch1 .64\nch2 C-4 .63\n", 2, "needs an instrument"},
      {"ch1 C-4/01 .62\n", 1, "has 63 rows, not 64"},
      {"ch1 .60\nch1 .5\n", 2, "runs past row 63"},
      {"# two\n\nch3 D08 .63\n", 3, "not a note, volume or command"},
      {"ch1 J00 .63\n", 1, "must not be 00"},
      {"ch1 F04 .63\n", 1, "steps of 08"},
      {"ch1 C01 .63\n", 1, "only C00"},
      {"ch1 H-4/01 .63\n", 1, "not a note C#1 to B-7"},
      {"ch1 C-8/01 .63\n", 1, "not a note C#1 to B-7"},
      {"ch1 v65 .63\n", 1, "outside 0 to 64"},
      {"ch9 .64\n", 1, "ch1 to ch8"},
      {"ch1 ( @four )*17\n", 1, "runs past row 63"},
      {"ch1 @five .60\n", 1, "no phrase \"five\""},
      {"ch1 ( C-4/01 .63\n", 1, "without \")\""},
  };
  for (const Case& c : cases) {
    const std::string expected =
        (dir_ / "00-test.txt").string() + ":" + std::to_string(c.line) + ":";
    const std::string error = PatternError(c.text);
    // With a start position of 0, rfind looks only at the beginning, so the result is 0 just when
    // the message starts with the expected text.
    EXPECT_EQ(error.rfind(expected, 0), 0u) << c.text << " gave: " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

// Both channels come to exactly 64 rows: 16 repeats of four on ch1, and 1 + 2 + 1 + 1 + 59 on ch4.
// Cells are indexed by row and then by channel from 0, so ch4 is index 3.
TEST_F(SourceErrorsTest, PatternNotationBecomesCells) {
  const Phrases phrases = {{"four", {"C-4/01", ".3"}}};
  const auto p = databuilder::ReadPattern(
      Write("00-cells.txt", "ch1 ( @four )*16\nch4 A-3/09/v40/J37 .2 v00 E08 .59\n"), phrases);
  // Row 12 opens the fourth repeat of the phrase. The note's high half is the octave and its low
  // half the semitone above C, so A-3 below is 0x39.
  EXPECT_EQ(p.pattern.rows[12][0].note, 0x40);  // C-4
  EXPECT_EQ(p.pattern.rows[12][0].instrument, 1);
  EXPECT_EQ(p.pattern.rows[13][0].note, s3m::kNoNote);
  const s3m::Cell& a = p.pattern.rows[0][3];
  EXPECT_EQ(a.note, 0x39);
  EXPECT_EQ(a.instrument, 9);
  EXPECT_EQ(a.volume, 40);
  EXPECT_EQ(a.command, s3m::Command('J'));
  EXPECT_EQ(a.info, 0x37);
  // The note takes row 0 and ".2" rows 1 and 2, so the lone volume falls on row 3 and the lone
  // command on row 4.
  EXPECT_EQ(p.pattern.rows[3][3].volume, 0);
  EXPECT_EQ(p.pattern.rows[4][3].command, s3m::Command('E'));
  // Source lines are counted from 1, unlike rows and channels.
  EXPECT_EQ(p.line[4][3], 2);
}

// Instrument numbers must follow on from 01 without a gap, so 03 on the second line is refused
// where 2 is expected.
TEST_F(SourceErrorsTest, InstrumentFaultsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"01 kick wave=sine\n03 snare wave=noise\n", 2, "instrument 2 expected"},
      {"01 kick wave=round\n", 1, "unknown wave"},
      {"# comment\n01 kick wave=sine colour=red\n", 2, "unknown parameter"},
      {"01 pad wave=saw noise=0.2 loop=0.5:0.5\n", 1, "cannot hold noise"},
      {"01 kick wave=sine length=0\n", 1, "must be above 0"},
      {"01 kick wave=sine volume=65\n", 1, "outside 0 to 64"},
      {"01 kick wave\n", 1, "key=value"},
  };
  for (const Case& c : cases) {
    const fs::path path = Write("instruments.txt", c.text);
    const std::string error = ErrorOf([&] { databuilder::BuildInstruments(path); });
    EXPECT_EQ(error.rfind(path.string() + ":" + std::to_string(c.line) + ":", 0), 0u)
        << c.text << " gave: " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST_F(SourceErrorsTest, OtherSourcesNameTheirLine) {
  struct Case {
    const char* file;
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"config.txt", "sound on\nport 225\n", 2, "port is one of"},
      {"config.txt", "sound on\nirq 4\n", 2, "irq is 2, 3, 5 or 7"},
      {"palette.txt", "set 0 000000\nramp 10 5 ff0000 00ff00\n", 2, "outside"},
      {"palette.txt", "set 1 fffff\n", 1, "not a colour"},
      {"font.txt", "shade 1 1 2 2 3 3 4 4\nshadow 5\nglyph 1 B\n", 3, "glyph 0 expected"},
      {"font.txt",
       "shade 1 1 2 2 3 3 4 4\nshadow 5\nglyph 0 A\n..X.....\n..Q.....\n........\n"
       "........\n........\n........\n........\n........\n",
       5, "has no colour"},
      {"font.txt", "shade 1 1 2 2 3 3 4 4\nshadow 5\nglyph 0 A\n..X.....\n", 3,
       "eight rows of art"},
  };
  for (const Case& c : cases) {
    const fs::path path = Write(c.file, c.text);
    const std::string error = ErrorOf([&] {
      // As a std::string, the name is compared by its text and not by its address. A name without
      // a branch below would run no step, and the empty error would then fail the check of the
      // prefix.
      const std::string file = c.file;
      if (file == "config.txt") databuilder::BuildConfig(path);
      if (file == "palette.txt") databuilder::ReadPalette(path);
      if (file == "font.txt") databuilder::ReadFont(path);
    });
    EXPECT_EQ(error.rfind(path.string() + ":" + std::to_string(c.line) + ":", 0), 0u)
        << c.text << " gave: " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

}  // namespace

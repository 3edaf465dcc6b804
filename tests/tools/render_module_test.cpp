// render_module: a module played by the intro's own player into a WAV file, checked against
// what the intro itself plays through its sound card, and its errors for bad modules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/one_note_song.h"
#include "tests/tools/built_files.h"
#include "tools/render/module_check.h"
#include "tools/s3m/s3m_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kWavHeader = 44;
constexpr size_t kFirstTransfer = 2048;  // the card's silent first transfer

s3m::Instrument Sample(std::vector<uint8_t> data, bool loop) {
  s3m::Instrument in;
  in.name = "sample";
  if (loop) {
    in.loop = true;
    in.loop_end = static_cast<uint32_t>(data.size());
  }
  in.data = std::move(data);
  return in;
}

// A ramp that loops and a short burst of a saw, on four channels.
s3m::Module TestModule(int patterns) {
  s3m::Module m;
  m.title = "render test";
  m.channels = 4;
  m.initial_speed = 3;
  std::vector<uint8_t> ramp(600), saw(3000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < saw.size(); ++i) saw[i] = static_cast<uint8_t>(0x40 + (i * 13) % 128);
  m.instruments = {Sample(ramp, true), Sample(saw, false)};
  m.patterns.resize(static_cast<size_t>(patterns));
  for (int p = 0; p < patterns; ++p) {
    m.orders.push_back(static_cast<uint8_t>(p));
    auto& rows = m.patterns[static_cast<size_t>(p)].rows;
    for (int r = 0; r < 64; r += 8) {
      rows[r][0] = {s3m::Note(4 + p, r / 8 % 12), 1, 48, 0, 0};
      rows[r + 4][1] = {s3m::Note(3, 7), 2, s3m::kNoVolume, s3m::Command('J'), 0x37};
      rows[r + 2][2] = {s3m::Note(5, 0), 1, 30, s3m::Command('F'), 0x08};
    }
  }
  m.orders.push_back(255);
  return m;
}

// The same pattern twice over, at one speed and tempo: its length is a whole number of rows.
s3m::Module QuietModule(int patterns) {
  return OneNoteSong({Sample(std::vector<uint8_t>(400, 0x90), true)}, patterns);
}

// The length of a WAV file's data chunk (the file pads an odd one with a byte).
size_t DataBytes(const std::vector<uint8_t>& wav) {
  if (wav.size() < kWavHeader) return 0;
  return wav[40] | wav[41] << 8 | wav[42] << 16 | size_t{wav[43]} << 24;
}

struct ToolRun {
  int status;
  std::string output;  // standard error (and output)
};

class RenderModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("veldrin-render-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return (dir_ / name).string();
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  ToolRun Render(const std::string& arguments) const {
    const std::string out = Shell("cd '" + dir_.string() + "' && " VELDRIN_RENDER_MODULE " " +
                                  arguments + " 2>&1; echo \"status $?\"");
    const size_t at = out.rfind("status ");
    return {std::stoi(out.substr(at + 7)), out.substr(0, at)};
  }
  // The length of a module's default render, in sound bytes.
  size_t DefaultLength(const s3m::Module& module) {
    Write("song.s3m", s3m::Write(module));
    const ToolRun run = Render("song.s3m out.wav");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("to where the song loops"), std::string::npos) << run.output;
    return DataBytes(Read("out.wav"));
  }

  fs::path dir_;
};

// The intro, run headless with the module in place of its song, plays it from the menu
// through the card: after the first transfer's silence come the bytes the tool wrote.
TEST_F(RenderModuleTest, WritesTheBytesTheIntroPlaysThroughItsCard) {
  const std::vector<uint8_t> module = s3m::Write(TestModule(2));
  fs::create_directories(dir_ / "data");
  for (const auto& file : fs::directory_iterator(VELDRIN_DATA_DIR))
    fs::copy_file(file.path(), dir_ / "data" / file.path().filename());
  Write("data/veldrin.s3m", module);
  Write("song.s3m", module);
  const std::string intro = Shell(VELDRIN_EXECUTABLE " --headless --data '" +
                                  (dir_ / "data").string() + "' --max-frames 250 --wav '" +
                                  (dir_ / "intro.wav").string() + "' >/dev/null 2>&1; echo $?");
  ASSERT_EQ(intro, "3\n");
  const ToolRun run = Render("--seconds 3 song.s3m out.wav");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("out.wav: 3.0 s, 136363 bytes at 45455 Hz"), std::string::npos)
      << run.output;

  const std::vector<uint8_t> played = Read("intro.wav"), rendered = Read("out.wav");
  ASSERT_EQ(DataBytes(rendered), 136363u);
  // The same format chunk as the intro's own recording: PCM, mono, 45,455 Hz, 8 bits.
  EXPECT_EQ(std::string(rendered.begin(), rendered.begin() + 4), "RIFF");
  EXPECT_EQ(std::vector<uint8_t>(rendered.begin() + 8, rendered.begin() + 36),
            std::vector<uint8_t>(played.begin() + 8, played.begin() + 36));
  // The intro's last retrace cuts its recording inside a block; compare up to a block before.
  ASSERT_GT(played.size(), kWavHeader + kFirstTransfer + 256 + 60000);
  const size_t n = played.size() - kWavHeader - kFirstTransfer - 256;
  const std::vector<uint8_t> mine(rendered.begin() + kWavHeader, rendered.begin() + kWavHeader + n);
  const std::vector<uint8_t> its(played.begin() + kWavHeader + kFirstTransfer,
                                 played.begin() + kWavHeader + kFirstTransfer + n);
  EXPECT_TRUE(mine == its) << "the render differs from what the intro played";
  EXPECT_GT(std::set<uint8_t>(mine.begin(), mine.end()).size(), 50u) << "a render of near silence";
}

// One pattern of 64 rows lasts 65 rows with the row of silence before it; two last 129. A
// jump back after row 31 of the second pattern makes 97, and the third pattern is never played.
TEST_F(RenderModuleTest, StopsWhereTheSongComesBackToAnOrderItPlayed) {
  const size_t one = DefaultLength(QuietModule(1));
  ASSERT_GT(one, 0u);
  ASSERT_EQ(one % 65, 0u);
  const size_t row = one / 65;
  EXPECT_EQ(DefaultLength(QuietModule(2)), 129 * row);
  s3m::Module jump = QuietModule(3);
  jump.patterns[1].rows[31][1] = {s3m::kNoNote, 0, s3m::kNoVolume, s3m::Command('B'), 0};
  EXPECT_EQ(DefaultLength(jump), 97 * row);
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

// The tool and the intro agree on what plays: the tool refuses (status 1, no WAV) only the
// modules the intro's loader refuses, for which the intro shows its error for the menu song,
// and renders with a warning those the intro plays on through although they are wrong.
TEST_F(RenderModuleTest, RefusesOnlyWhatTheIntroRefusesAndWarnsWhereItPlaysOn) {
  s3m::Module many = QuietModule(26);
  many.channels = 8;
  s3m::Module big = QuietModule(1);
  for (int i = 0; i < 5; ++i) big.instruments.push_back(Sample(std::vector<uint8_t>(60000), false));
  const std::vector<uint8_t> good = s3m::Write(QuietModule(1));
  // QuietModule(1): two orders and one instrument, so pattern 0's parapointer is at 64h.
  std::vector<uint8_t> far_pattern = good;
  far_pattern[0x64] = far_pattern[0x65] = 0xFF;
  const struct {
    std::string what;
    std::vector<uint8_t> module;
    bool refused;
    std::string said;  // in the tool's output; empty: no warning
  } cases[] = {
      {"the module as written", good, false, ""},
      {"text",
       {'h', 'e', 'l', 'l', 'o'},
       false,
       "warning: it is cut short: its header runs past the end of the file"},
      {"no signature", Patched(good, 0x2C, 'X'), false, "warning: its header lacks \"SCRM\""},
      {"a sample cut short", std::vector<uint8_t>(good.begin(), good.end() - 200), false,
       "warning: it is cut short: instrument 1's sample runs past the end of the file"},
      {"a pattern past the end", far_pattern, false,
       "warning: it is cut short: pattern 0 runs past the end of the file"},
      {"no channel", Patched(Patched(good, 0x40, 0xFF), 0x41, 0xFF), true,
       "bad.s3m: it enables no channel"},
      {"26 patterns", s3m::Write(many), true,
       "26 patterns of 8 channels take 66,560 bytes; the player's pattern memory holds 65,535, "
       "at most 25 patterns"},
      {"300 KB of samples", s3m::Write(big), true,
       "its samples and their 16-byte records take 300,496 bytes; the player's sample memory "
       "holds 262,144"},
  };
  fs::create_directories(dir_ / "data");
  for (const auto& file : fs::directory_iterator(VELDRIN_DATA_DIR))
    fs::copy_file(file.path(), dir_ / "data" / file.path().filename());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "out.wav");
    Write("bad.s3m", c.module);
    const ToolRun run = Render("--seconds 1 bad.s3m out.wav");
    EXPECT_EQ(run.status, c.refused ? 1 : 0) << run.output;
    EXPECT_EQ(fs::exists(dir_ / "out.wav"), !c.refused);
    if (c.said.empty()) {
      EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
    } else {
      EXPECT_NE(run.output.find("render_module: bad.s3m: "), std::string::npos) << run.output;
      EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }

    // The intro with the module as its song: it says it could not load it exactly when the
    // tool refused it.
    Write("data/veldrin.s3m", c.module);
    Shell(VELDRIN_EXECUTABLE " --headless --quiet --data '" + (dir_ / "data").string() +
          "' --max-frames 250 --console '" + (dir_ / "console.txt").string() + "' >/dev/null 2>&1");
    const std::vector<uint8_t> console = Read("console.txt");
    const std::string printed(console.begin(), console.end());
    EXPECT_EQ(printed.find("Error while loading menu song") != std::string::npos, c.refused)
        << printed;
  }
}

TEST_F(RenderModuleTest, BadFilesAndOptionsAreClearErrors) {
  const std::vector<uint8_t> good = s3m::Write(QuietModule(1));
  Write("song.s3m", good);
  Write("short.sb", std::vector<uint8_t>(10));
  const ToolRun missing = Render("none.s3m out.wav");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("none.s3m: cannot be read"), std::string::npos) << missing.output;
  const ToolRun table = Render("--note-table short.sb song.s3m out.wav");
  EXPECT_EQ(table.status, 1);
  EXPECT_NE(table.output.find("the note table is 10 bytes long"), std::string::npos)
      << table.output;
  for (const char* line : {"song.s3m", "--seconds 0 song.s3m out.wav",
                           "--seconds 4000 song.s3m out.wav", "--speed 2 song.s3m out.wav"}) {
    EXPECT_EQ(Render(line).status, 2) << line;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
}

// What the player plays otherwise than a tracker is said, and the intro's own song is clean.
TEST(ModuleCheck, NotesWhatThePlayerPlaysDifferently) {
  s3m::Module m = QuietModule(2);
  m.channels = 10;
  m.instruments[0].c2spd = 22050;
  m.patterns[0].rows[5][0] = {s3m::kNoNote, 0, s3m::kNoVolume, s3m::Command('D'), 0x0F};
  m.patterns[1].rows[9][3] = {s3m::kNoNote, 0, s3m::kNoVolume, s3m::Command('Q'), 0x03};
  m.patterns[1].rows[63][1] = {s3m::kNoNote, 0, s3m::kNoVolume, s3m::Command('B'), 0x00};
  m.orders.back() = 1;  // no end marker: the last entry is never played
  const render::ModuleCheck check = render::CheckModule(Patched(s3m::Write(m), 0x2A, 1));
  EXPECT_TRUE(check.errors.empty());
  std::string notes;
  for (const std::string& note : check.notes) notes += note + "\n";
  for (const char* expected :
       {"enables 10 channels; the player mixes the first 8", "ignores its commands DQ",
        "samples are signed", "C2SPD is not 8363", "last order entry (pattern 1) is never played",
        "plays its B00 with the channel's last info"}) {
    EXPECT_NE(notes.find(expected), std::string::npos) << expected << " missing from:\n" << notes;
  }

  const render::ModuleCheck song = render::CheckModule(ReadBuilt("veldrin.s3m"));
  EXPECT_TRUE(song.errors.empty());
  EXPECT_TRUE(song.warnings.empty()) << song.warnings.front();
  EXPECT_TRUE(song.notes.empty()) << song.notes.front();
}

}  // namespace

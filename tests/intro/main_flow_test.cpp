// Whole runs of the program: initialisation errors with their shutdown levels, the
// configuration file, the run-time errors, the show ended by a key or by the script.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "intro/colour_rain.h"
#include "intro/demo_loop.h"
#include "intro/main_flow.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/intro/intro_fixture.h"

namespace {

constexpr uint64_t kMenu = 200;  // the main menu is up and reading keys

// The console is compared byte for byte, so the spelling, the blanks and the order \n\r must stay
// just as the program prints them.
const std::string kSuccess = "Initialization successfull...\n\r";
const std::string kFarewell =
    "Thanks for watching VeldriN, the first intro of kvt team.\n\r"
    "Greetings to all the sceners met at TARSENE 99!\n\r"
    "KVT homepage: http://www.example.org/kvt/\n\r"
    "we'll be back...";
const std::string kInitError = "\aInitialization error \n\r";
const std::string kRunTimeError = "\aRunTime Error:";

// Each pair is a frame and a scan code; Tap adds the release. The result can be passed to Run as a
// temporary, since it lives until Run returns and the host refers to it no longer than that.
std::vector<KeyByte> Keys(std::initializer_list<std::pair<uint64_t, uint8_t>> taps) {
  std::vector<KeyByte> keys;
  for (const auto& [frame, scan] : taps) Tap(keys, frame, scan);
  return keys;
}

using MainFlowTest = IntroTest;

TEST_F(MainFlowTest, ExitItemPrintsTheFarewellAndSavesTheConfiguration) {
  WriteDataFiles({1, 0x20, 5, 1, 0x77, 0x66});
  const pc::Far keyboardVector = machine().Vector(9);
  bool menuRunning = false;
  // Frame 0 with frameTime 4 would be a cursor that has not moved yet; either value being
  // different shows that the menu is animating it when Esc arrives.
  const RunResult run = Run(Keys({{kMenu, kEsc}}), [&](uint64_t frame) {
    if (frame == kMenu)
      menuRunning = Data().intro.MenuCursor.frame != 0 || Data().intro.MenuCursor.frameTime != 4;
  });
  EXPECT_TRUE(menuRunning);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, Banner() + kSuccess + kFarewell);
  // The last two bytes are not part of the four that the program keeps. They must survive, so
  // saving may overwrite the start of the file but not cut it short.
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{1, 0x20, 5, 1, 0x77, 0x66}));
  EXPECT_EQ(machine().Vector(9), keyboardVector);
  EXPECT_FALSE(run.sound.empty()) << "the song plays in the menu";
  EXPECT_EQ(machine().vga().mode(), 3);
}

// One start-up failure: arrange spoils the prepared machine, and message is the text that must end
// the console output.
struct InitErrorCase {
  const char* name;
  std::function<void(IntroTest&)> arrange;
  uint32_t memory_kb;
  std::string message;
};

class InitErrorTest : public IntroTest, public ::testing::WithParamInterface<InitErrorCase> {};

TEST_P(InitErrorTest, PrintsTheHeaderThenTheMessageAndWritesNothing) {
  const InitErrorCase& c = GetParam();
  pc::MachineConfig config;
  config.memory_kb = c.memory_kb;
  // The machine made by the fixture's constructor has the default memory, so it is replaced here,
  // before the files are written: the new data directory is empty. The case's own change comes
  // after the files, or they would undo it.
  NewMachine(config);
  WriteDataFiles();
  c.arrange(*this);
  const std::vector<uint8_t> configBefore = FileBytes("VELDRIN.CFG");
  const pc::Far keyboardVector = machine().Vector(9);
  const RunResult run = Run({}, nullptr, 2000);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.substr(0, Banner().size()), Banner());
  // Only the start and the end are compared, which leaves room for other output between them, such
  // as the warning of low memory.
  EXPECT_TRUE(run.console.ends_with(kInitError + c.message)) << run.console;
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), configBefore);
  EXPECT_EQ(machine().Vector(9), keyboardVector);
  EXPECT_EQ(machine().vga().mode(), 3);
  EXPECT_TRUE(run.sound.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InitErrorTest,
    ::testing::Values(InitErrorCase{"NoConfiguration",
                                    [](IntroTest& t) { t.Remove("VELDRIN.CFG"); }, 640,
                                    "config file not found: check VELDRIN.CFG present\n\r"},
                      InitErrorCase{"NoNoteTable", [](IntroTest& t) { t.Remove("NOTTABLE.SB"); },
                                    640, "Cannot find system file NOTTABLE.SB\n\r"},
                      InitErrorCase{"BadSong",
                                    [](IntroTest& t) {
                                      // The file is there and can be opened; it is the loading
                                      // that has to fail.
                                      t.program().WriteFile("veldrin.s3m", SongWithoutChannels());
                                    },
                                    640, "Error while loading menu song: VELDRIN.S3M\n\r"},
                      InitErrorCase{"NoSpriteSheet", [](IntroTest& t) { t.Remove("SPRITES.PCX"); },
                                    640, "Cannot open SPRITES.PCX\n"},
                      InitErrorCase{"NoMemoryForThePlayer", [](IntroTest&) {}, 256,
                                    "Not enough memory for module player.\n\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFlowTest, TheLeastMemoryTheProgramLoadsInHasNoRoomForTheFont) {
  pc::MachineConfig config;
  // Grows the memory in steps of 4 KB until the program can be loaded. A machine too small for it
  // throws from NewMachine, and the assertion ends the search at 640 KB.
  for (config.memory_kb = 16;; config.memory_kb += 4) {
    try {
      NewMachine(config);
      break;
    } catch (const std::exception&) {
      ASSERT_LT(config.memory_kb, 640u);
    }
  }
  // The first byte 0 turns the sound off, so the start-up does not stop at the player's memory but
  // gets as far as the font.
  WriteDataFiles({0, 0x20, 5, 1});
  const RunResult run = Run({}, nullptr, 2000);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("Warning.. Low on Memory..."), std::string::npos);
  EXPECT_TRUE(run.console.ends_with(kInitError + "Memory needed for small font\n")) << run.console;
}

TEST_F(MainFlowTest, NoConfigurationFileIsReportedExactlyAndNotCreated) {
  WriteDataFiles();
  Remove("VELDRIN.CFG");
  const RunResult run = Run({}, nullptr, 2000);
  EXPECT_EQ(run.console,
            Banner() + kInitError + "config file not found: check VELDRIN.CFG present\n\r");
  // FileBytes could not tell a missing file from an empty one, so the file system is asked
  // directly.
  EXPECT_FALSE(std::filesystem::exists(program().data_dir() / "VELDRIN.CFG"));
  EXPECT_GE(run.frames, 64u) << "the text screen fades out first";
}

TEST_F(MainFlowTest, EachShutDownLevelReleasesWhatInitialisationAcquired) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // What InitIntro must return, and the level that ShutDown then needs to release everything
    // taken up to that point. Without the sprite sheet these are 17 and 2; after a complete start
    // they are 0 and 255.
    uint8_t error, level;
  };
  const Case cases[] = {
      {"no note table", [&] { Remove("NOTTABLE.SB"); }, 5, 1},
      {"bad song", [&] { program().WriteFile("veldrin.s3m", SongWithoutChannels()); }, 7, 1},
      {"no sprite sheet", [&] { Remove("SPRITES.PCX"); }, 17, 2},
      {"everything", [] {}, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMachine({});
    WriteDataFiles();
    c.arrange();
    ShrinkProgramBlock();
    // Measured after shrinking, so the comparison covers only what InitIntro takes. Every case
    // must take some memory, even the failing ones, and ShutDown must bring the largest block back
    // to its old size.
    const uint32_t free = LargestFreeBlock();
    EXPECT_EQ(InitIntro(), c.error);
    EXPECT_LT(LargestFreeBlock(), free);
    ShutDown(c.level);
    EXPECT_EQ(LargestFreeBlock(), free);
  }
}

TEST_F(MainFlowTest, ConfigurationBytesAreUsedAsTheyStandAndWrittenBack) {
  struct Case {
    const char* name;
    std::vector<uint8_t> before, after;
  };
  const Case cases[] = {
      // The byte reader repeats its scratch byte: zero for an empty file, else the last byte.
      {"empty", {}, {0, 0, 0, 0}},
      {"one byte", {2}, {2, 2, 2, 2}},
      {"sound off", {0, 0x20, 5, 1}, {0, 0x20, 5, 1}},
      {"sound value 2", {2, 0x50, 7, 3}, {2, 0x50, 7, 3}},
      // Lines and channels the controllers cannot serve: no sound, the bytes kept.
      {"irq 9", {1, 0x20, 9, 1}, {1, 0x20, 9, 1}},
      {"dma 5", {1, 0x20, 5, 5}, {1, 0x20, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMachine({});
    WriteDataFiles(c.before);
    // With sound off the player's files are never opened.
    Remove("NOTTABLE.SB");
    Remove("veldrin.s3m");
    // Port 21h holds the interrupt mask of the first controller. A run without sound must leave it
    // as it found it.
    const uint8_t picMask = pc::In8(0x21);
    const std::vector<pc::Far> vectors = {machine().Vector(0x11), machine().Vector(0x0D)};
    const RunResult run = Run(Keys({{kMenu, kEsc}}));
    EXPECT_EQ(run.status, 0);
    // The player's files are gone, so an attempt to load them would show here as an initialisation
    // error in place of the farewell.
    EXPECT_EQ(run.console, Banner() + kSuccess + kFarewell);
    EXPECT_EQ(FileBytes("VELDRIN.CFG"), c.after);
    EXPECT_TRUE(run.sound.empty());
    EXPECT_EQ(pc::In8(0x21), picMask);
    EXPECT_EQ(machine().Vector(0x11), vectors[0]);
    EXPECT_EQ(machine().Vector(0x0D), vectors[1]);
  }
}

TEST_F(MainFlowTest, TheShowRunsFromStartUntilAKeyAndDrawsTheTitleWithoutItsLastLine) {
  // The script has no \X, so the Space key at frame 500 is what ends the show.
  WriteDataFiles({1, 0x20, 5, 1}, "Hello\r\nworld\r\n\\P99\\P99");
  int titleFrames = 0;
  bool lastLineDrawn = false;
  const RunResult run = Run(Keys({{kMenu, kEnter}, {kMenu + 300, kSpace}}), [&](uint64_t frame) {
    // Looks at frames 211 to 499 only: after Enter has had ten frames to take effect and before
    // Space is pressed.
    if (frame <= kMenu + 10 || frame >= kMenu + 300) return;
    const uint8_t* screen = pc::Mem().Span(pc::Far{0, 0xA000}, 64000);
    // In the menu picture (x + y) % 200 + 1 lies above the rain's colours 16 to 55.
    if (screen[83 * 320 + 100] == (100 + 83) % 200 + 1) ++titleFrames;
    if (screen[84 * 320 + 100] == (100 + 84) % 200 + 1) lastLineDrawn = true;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, Banner() + kSuccess + kFarewell);
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{1, 0x20, 5, 1}));
  EXPECT_GT(titleFrames, 50) << "every other frame shows the title";
  EXPECT_FALSE(lastLineDrawn);
  EXPECT_LT(run.frames, kMenu + 300 + 150) << "a key ends the show, then the fade";
  EXPECT_EQ(+Data().vga.FullRedraw, 1);
}

TEST_F(MainFlowTest, TheScriptsEndCommandEndsTheShow) {
  WriteDataFiles({2}, "Hi\r\n\\X");
  // No second key is sent, so \X has to end the show. A run that hung would stop at frame 20000
  // with status 3 instead of 0.
  const RunResult run = Run(Keys({{kMenu, kEnter}}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, Banner() + kSuccess + kFarewell);
  EXPECT_LT(run.frames, kMenu + 200);
  // The file held one byte; four show that the configuration is saved on this way out as well.
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{2, 2, 2, 2}));
}

TEST_F(MainFlowTest, RunTimeErrorsPrintOneMessageAndSaveTheConfiguration) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"bad tag", [&] { program().WriteFile("veldrin.txt", "Hi [NOPE]"); },
       "Bad Script Format \n\r"},
      {"bad command", [&] { program().WriteFile("veldrin.txt", "\\Q"); }, "Bad Script Format \n\r"},
      {"no script", [&] { Remove("veldrin.txt"); }, "Bad Script Format \n\r"},
      {"busy title", [&] { program().WriteFile("SMENU.PCX", MenuPicture(true)); },
       "Not Enough Memory to pack the Title\n\r"},
  };
  // The script and the title are not needed until Enter starts the show, so the success message
  // comes first, and the error text takes the place of the farewell.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewMachine({});
    WriteDataFiles({2});  // one byte: the four written back show that the file was saved
    c.arrange();
    const RunResult run = Run(Keys({{kMenu, kEnter}}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, Banner() + kSuccess + kRunTimeError + c.message);
    EXPECT_EQ(FileBytes("VELDRIN.CFG"), (std::vector<uint8_t>{2, 2, 2, 2}));
    EXPECT_EQ(machine().vga().mode(), 3);
  }
}

TEST_F(MainFlowTest, TheShowWithoutMemoryForItsBlocksReleasesWhatItGot) {
  WriteDataFiles({2});
  // RunDemo is called directly, without Run, so what the start-up would have prepared has to be
  // there first: the shrunk block, mode 13h, the sheet and the font.
  LoadIntroGraphics();
  // Room for the rain table but not for the band.
  ExhaustMemory(kRainBandParagraphs);
  // Taken after the memory was used up, so that only blocks RunDemo fails to give back can make a
  // difference.
  const uint32_t free = LargestFreeBlock();
  EXPECT_EQ(RunDemo(), -1);
  EXPECT_EQ(LargestFreeBlock(), free);
  // The pointer must be cleared along with the release, or it would still name a freed block.
  EXPECT_TRUE(Data().intro.rainTable.IsNull());
}

}  // namespace

namespace {

TEST_F(MainFlowTest, TheBuiltDataFilesRunFromBannerToFarewell) {
  const std::filesystem::path data = VELDRIN_DATA_DIR;
  if (!std::filesystem::exists(data / "VELDRIN.CFG")) GTEST_SKIP() << "no built data files";
  for (const auto& file : std::filesystem::directory_iterator(data)) {
    // The run works on copies, as the program writes its configuration back. The source must hold
    // plain files only: copy_file throws on a subdirectory.
    std::filesystem::copy_file(file.path(), program().data_dir() / file.path().filename());
  }
  // Read before the run, which saves the file again; the bytes must come out the same.
  const std::vector<uint8_t> config = FileBytes("VELDRIN.CFG");
  const RunResult run = Run(Keys({{kMenu, kEnter}, {1500, kSpace}}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, Banner() + kSuccess + kFarewell);
  EXPECT_EQ(FileBytes("VELDRIN.CFG"), config);
  EXPECT_FALSE(run.sound.empty());
  // Space at frame 1500 ends the show, and 150 frames are allowed for the fade and the exit.
  EXPECT_LT(run.frames, 1500u + 150u);
}

}  // namespace

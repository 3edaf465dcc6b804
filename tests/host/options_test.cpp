#include "host/options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/launcher.h"
#include "tests/host/host_fixture.h"
#include "tests/host/test_program.h"

namespace {

using host::LaunchOptions;
using host::ParseOptions;

std::optional<int> Parse(const std::vector<std::string>& args, LaunchOptions& options,
                         std::string* err_text = nullptr) {
  std::ostringstream out, err;
  const std::optional<int> status = ParseOptions(args, options, out, err);
  if (err_text) *err_text = err.str();
  return status;
}

TEST(OptionsTest, DefaultsAreThoseOfThePc) {
  LaunchOptions options;
  EXPECT_EQ(Parse({}, options), std::nullopt);
  EXPECT_FALSE(options.data_dir);
  EXPECT_FALSE(options.headless);
  EXPECT_FALSE(options.max_frames);
  ASSERT_TRUE(options.sound_blaster);
  EXPECT_EQ(options.sound_blaster->base_port, 0x220);
  EXPECT_EQ(options.sound_blaster->irq, 5);
  EXPECT_EQ(options.sound_blaster->dma, 1);
  EXPECT_EQ(options.memory_kb, 640u);
}

TEST(OptionsTest, EveryOptionTakesItsValue) {
  LaunchOptions options;
  EXPECT_EQ(
      Parse({"--data",    "/x/y",         "--headless", "--keys",       "9:Esc",    "--max-frames",
             "500",       "--screenshot", "end:z.png",  "--screenshot", "30:b.png", "--screenshot",
             "7:a.png",   "--wav",        "s.wav",      "--console",    "c.txt",    "--sb",
             "0x240,7,3", "--mem",        "512"},
            options),
      std::nullopt);
  EXPECT_EQ(options.data_dir, std::filesystem::path("/x/y"));
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.keys, host::ParseKeyScript("9:Esc"));
  EXPECT_EQ(options.max_frames, 500u);
  ASSERT_EQ(options.screenshots.size(), 3u);  // in frame order, the end's last
  EXPECT_EQ(options.screenshots[0].frame, 7u);
  EXPECT_EQ(options.screenshots[0].file, "a.png");
  EXPECT_EQ(options.screenshots[1].frame, 30u);
  EXPECT_EQ(options.screenshots[2].frame, host::Screenshot::kAtEnd);
  EXPECT_EQ(options.screenshots[2].file, "z.png");
  EXPECT_EQ(options.wav, std::filesystem::path("s.wav"));
  EXPECT_EQ(options.console, std::filesystem::path("c.txt"));
  ASSERT_TRUE(options.sound_blaster);
  EXPECT_EQ(options.sound_blaster->base_port, 0x240);
  EXPECT_EQ(options.sound_blaster->irq, 7);
  EXPECT_EQ(options.sound_blaster->dma, 3);
  EXPECT_EQ(options.memory_kb, 512u);

  LaunchOptions no_card;
  EXPECT_EQ(Parse({"--sb", "none", "--screenshot", "1:C:odd:name.png"}, no_card), std::nullopt);
  EXPECT_FALSE(no_card.sound_blaster);
  EXPECT_EQ(no_card.screenshots.at(0).file, "C:odd:name.png");
}

TEST(OptionsTest, BadOptionsGiveStatusTwoAndOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"--nope"},
      {"stray"},
      {"--data"},
      {"--data", "a", "--data", "b"},
      {"--keys", "0:Esc"},
      {"--keys", "5:Escape"},
      {"--max-frames", "0"},
      {"--max-frames", "-1"},
      {"--max-frames", "12x"},
      {"--max-frames", "99999999999999999999999"},
      {"--screenshot", "a.png"},
      {"--screenshot", "0:a.png"},
      {"--screenshot", "ends:a.png"},
      {"--screenshot", "18446744073709551615:a.png"},  // the number that stands for the end
      {"--screenshot", "5:"},
      {"--screenshot", "1:a.png", "2:b.png"},
      {"--sb", "220,5"},
      {"--sb", "22G,5,1"},
      {"--sb", "220,1,1"},
      {"--sb", "220,8,1"},
      {"--sb", "220,5,4"},
      {"--sb", "FFF1,5,1"},
      {"--sb", "220,5,1,0"},
      {"--sb", ""},
      {"--mem", "63"},
      {"--mem", "641"},
      {"--mem", "lots"},
  };
  for (const auto& args : cases) {
    LaunchOptions options;
    std::string err;
    EXPECT_EQ(Parse(args, options, &err), 2) << args.front() << " " << args.back();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("veldrin: ", 0), 0u) << err;
  }
}

TEST(OptionsTest, HelpIsMadeFromTheTable) {
  LaunchOptions options;
  std::ostringstream out, err;
  EXPECT_EQ(ParseOptions({"--help"}, options, out, err), 0);
  for (const host::OptionRow& row : host::OptionTable()) {
    EXPECT_NE(out.str().find(row.flag), std::string::npos) << row.flag;
    EXPECT_NE(out.str().find(row.help), std::string::npos) << row.flag;
    if (row.value_name) {
      EXPECT_NE(out.str().find(row.value_name), std::string::npos) << row.flag;
    }
  }
  EXPECT_EQ(err.str(), "");
}

using LauncherTest = HostTest;

TEST_F(LauncherTest, DataDirectoryIsGivenElseTheCurrentOneWithTheConfigElseTheUsersOwn) {
  const std::filesystem::path current = dir() / "cwd", user = dir() / "user";
  std::filesystem::create_directories(current);
  EXPECT_EQ(host::ChooseDataDir(dir() / "given", current, user, "VELDRIN.CFG"), dir() / "given");
  EXPECT_EQ(host::ChooseDataDir(std::nullopt, current, user, "VELDRIN.CFG"), user);
  std::ofstream(current / "veldrin.cfg") << "cfg";  // DOS names match in any case
  EXPECT_EQ(host::ChooseDataDir(std::nullopt, current, user, "VELDRIN.CFG"), current);
  EXPECT_EQ(host::ChooseDataDir(std::nullopt, dir() / "missing", user, "VELDRIN.CFG"), user);
}

TEST_F(LauncherTest, MissingDataDirectoryCannotStart) {
  std::ostringstream out, err;
  const std::string missing = Path("no-such-dir");
  EXPECT_EQ(host::Launch({"--headless", "--data", missing}, TestProgram(), out, err), 1);
  EXPECT_EQ(err.str(), "veldrin: no data directory at " + missing + "\n");
  EXPECT_EQ(out.str(), "");

  std::ofstream(Path("a-file")) << "x";
  std::ostringstream out2, err2;
  EXPECT_EQ(host::Launch({"--data", Path("a-file")}, TestProgram(), out2, err2), 1);
}

TEST_F(LauncherTest, BadOptionStopsBeforeTheMachineRuns) {
  std::ostringstream out, err;
  EXPECT_EQ(host::Launch({"--data", Path("data"), "--keys", "3:Hyper"}, TestProgram(), out, err),
            2);
  EXPECT_EQ(out.str(), "");  // not even the banner
}

}  // namespace

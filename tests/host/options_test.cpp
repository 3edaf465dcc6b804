#include "host/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "host/launcher.h"
#include "host/option_values.h"
#include "tests/host/host_fixture.h"
#include "tests/host/test_program.h"

namespace {

using host::LaunchOptions;
using host::ParseOptions;

// Drops the normal output and hands back the error text only on request. An empty result means the
// launch may go on; a number is the status to exit with.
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
  // Asserted rather than expected, because the lines below dereference the optional.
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
  // The three were given as end, 30, 7 and must come out as 7, 30, end.
  ASSERT_EQ(options.screenshots.size(), 3u);  // in frame order, the end's last
  EXPECT_EQ(options.screenshots[0].frame, 7u);
  EXPECT_EQ(options.screenshots[0].file, "a.png");
  EXPECT_EQ(options.screenshots[1].frame, 30u);
  // The end is stored as a special frame number, which is why that same number is refused when
  // typed as a frame.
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
  // Only the first colon separates the frame from the file name, so later ones stay in the name.
  EXPECT_EQ(Parse({"--sb", "none", "--screenshot", "1:C:odd:name.png"}, no_card), std::nullopt);
  EXPECT_FALSE(no_card.sound_blaster);
  EXPECT_EQ(no_card.screenshots.at(0).file, "C:odd:name.png");
}

TEST(OptionsTest, BadOptionsGiveStatusTwoAndOneLine) {
  // Some cases sit just past a limit: 63 and 641 are refused for --mem, though 640 is the default.
  // --data may be given once, while --screenshot may repeat but takes one value each time, which
  // leaves 2:b.png as a stray argument.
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
    // New for each case, so that nothing stored by an earlier one can cause a refusal as a
    // repeated option.
    LaunchOptions options;
    std::string err;
    EXPECT_EQ(Parse(args, options, &err), 2) << args.front() << " " << args.back();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(err.rfind("veldrin: ", 0), 0u) << err;
  }
}

// Every numeric value out of its range, negative or not a number at all gets the launcher's own
// sentence with the range, whatever the option (a value that starts with '-' included, which
// the command line parser would otherwise take for an option of its own).
TEST(OptionsTest, EveryNumericValueOutOfRangeGetsOurSentence) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--max-frames", "-5"}, "--max-frames: '-5' is not a number from 1 to 18446744073709551615"},
      {{"--max-frames=-5"}, "--max-frames: '-5' is not a number from 1 to 18446744073709551615"},
      {{"--max-frames", "0"}, "--max-frames: '0' is not a number from 1 to 18446744073709551615"},
      {{"--max-frames", "18446744073709551616"},
       "--max-frames: '18446744073709551616' is not a number from 1 to 18446744073709551615"},
      {{"--screenshot", "-5:a.png"},
       "--screenshot: '-5' is not a number from 1 to 18446744073709551614"},
      {{"--mem", "-1"}, "--mem: '-1' is not a number from 64 to 640"},
      {{"--mem", "641"}, "--mem: '641' is not a number from 64 to 640"},
      {{"--mem", "1e3"}, "--mem: '1e3' is not a number from 64 to 640"},
      {{"--audio-buffer", "-3"}, "--audio-buffer: '-3' is not a number from 5 to 500"},
      {{"--audio-buffer", "501"}, "--audio-buffer: '501' is not a number from 5 to 500"},
      {{"--window-size", "-1x480"}, "--window-size: '-1' is not a number from 640 to 16384"},
      {{"--window-size", "640x-480"}, "--window-size: '-480' is not a number from 480 to 16384"},
      {{"--window-size", "16385x480"}, "--window-size: '16385' is not a number from 640 to 16384"},
      {{"--sb", "-220,5,1"}, "--sb: '-220' is not a hex number from 0 to FFF0"},
      {{"--sb", "220,-5,1"}, "--sb: '-5' is not a number from 2 to 7"},
      {{"--sb", "220,5,-1"}, "--sb: '-1' is not a number from 0 to 3"},
  };
  for (const auto& c : cases) {
    LaunchOptions options;
    std::string err;
    EXPECT_EQ(Parse(c.args, options, &err), 2);
    EXPECT_EQ(err, "veldrin: " + c.line + " (see --help)\n");
  }
}

TEST(OptionsTest, HelpIsMadeFromTheTable) {
  LaunchOptions options;
  std::ostringstream out, err;
  EXPECT_EQ(ParseOptions({"--help"}, options, out, err), 0);
  for (const host::OptionRow& row : host::OptionTable()) {
    EXPECT_NE(out.str().find(row.flag), std::string::npos) << row.flag;
    EXPECT_NE(out.str().find(row.help), std::string::npos) << row.flag;
    // Flags that take no value have a null name here, which must not reach find.
    if (row.value_name) {
      EXPECT_NE(out.str().find(row.value_name), std::string::npos) << row.flag;
    }
  }
  EXPECT_EQ(err.str(), "");
}

// What --help states of a value, read back from its text: "A to B (default C)" for a number,
// each range's edges accepted and the values beyond them refused, and the default the one a run
// without the option gets. So the help can never state other bounds than the parser's.
TEST(OptionsTest, TheHelpStatesTheParsersRangesAndTheDefaults) {
  const auto number_in_help = [](const char* flag) {
    for (const host::OptionRow& row : host::OptionTable()) {
      if (std::string(row.flag) != flag) continue;
      const std::string help = host::HelpOf(row, {"VELDRIN.CFG", ""});
      std::smatch m;
      EXPECT_TRUE(std::regex_search(help, m, std::regex(R"((\d+) to (\d+) \(default (\d+)\))")))
          << help;
      return std::vector<std::string>{m[1], m[2], m[3]};
    }
    ADD_FAILURE() << flag << " is not in the table";
    return std::vector<std::string>{"0", "0", "0"};
  };
  const struct {
    const char* flag;
    std::string (*value)(const LaunchOptions& parsed);
  } numbers[] = {
      {"--mem", [](const LaunchOptions& o) { return std::to_string(o.memory_kb); }},
      {"--audio-buffer", [](const LaunchOptions& o) { return std::to_string(o.audio_buffer_ms); }},
  };
  for (const auto& n : numbers) {
    const std::vector<std::string> stated = number_in_help(n.flag);
    LaunchOptions defaults;
    ASSERT_EQ(Parse({}, defaults), std::nullopt);
    EXPECT_EQ(n.value(defaults), stated[2]) << n.flag;
    for (const std::string& edge : {stated[0], stated[1]}) {
      LaunchOptions o;
      EXPECT_EQ(Parse({n.flag, edge}, o), std::nullopt) << n.flag << " " << edge;
      EXPECT_EQ(n.value(o), edge);
    }
    for (const uint64_t beyond : {std::stoull(stated[0]) - 1, std::stoull(stated[1]) + 1}) {
      LaunchOptions o;
      EXPECT_EQ(Parse({n.flag, std::to_string(beyond)}, o), 2) << n.flag << " " << beyond;
    }
  }

  // The card: "IRQ A-B, 8-bit DMA channel 0-C; ... (default P,I,D)".
  for (const host::OptionRow& row : host::OptionTable()) {
    if (std::string(row.flag) != "--sb") continue;
    const std::string help = host::HelpOf(row, {});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        help, m, std::regex(R"(IRQ (\d)-(\d), 8-bit DMA channel 0-(\d).*\(default ([^)]*)\))")))
        << help;
    LaunchOptions defaults;
    ASSERT_EQ(Parse({}, defaults), std::nullopt);
    EXPECT_EQ(host::FormatSoundBlaster(defaults.sound_blaster), m.str(4));
    const int first_irq = std::stoi(m[1]), last_irq = std::stoi(m[2]), last_dma = std::stoi(m[3]);
    const auto parses = [](int irq, int dma) {
      LaunchOptions o;
      return !Parse({"--sb", "220," + std::to_string(irq) + "," + std::to_string(dma)}, o);
    };
    EXPECT_TRUE(parses(first_irq, 0) && parses(last_irq, last_dma));
    EXPECT_FALSE(parses(first_irq - 1, 0) || parses(last_irq + 1, 0) || parses(5, last_dma + 1));
  }
}

// The card's text, read back: every card the parser takes is written so that it reads again.
TEST(OptionsTest, ACardWrittenOutReadsBackAsTheSameCard) {
  for (const char* text : {"220,5,1", "240,7,3", "FFF0,2,0", "none"}) {
    EXPECT_EQ(host::FormatSoundBlaster(host::ParseSoundBlaster(text)), text);
  }
}

using LauncherTest = HostTest;

// --keys @FILE reads the script from a file; a file that is not a key script is named, with
// why, in one line and status 2.
TEST_F(LauncherTest, KeysFromAFileReadAsTheScriptOrAreRefusedWithWhy) {
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir() / name, std::ios::binary) << text;
    return "@" + Path(name);
  };
  LaunchOptions options;
  EXPECT_EQ(Parse({"--keys", write("ok.keys", "# played\n600:Down+\n603:Down- # up\n")}, options),
            std::nullopt);
  EXPECT_EQ(options.keys, host::ParseKeyScript("600:Down+ 603:Down-"));
  LaunchOptions empty;
  EXPECT_EQ(Parse({"--keys", write("empty.keys", "")}, empty), std::nullopt);
  EXPECT_TRUE(empty.keys.empty());

  struct Case {
    std::string value;
    const char* why;
  };
  const Case cases[] = {
      {"@" + Path("missing.keys"), "No such file"},
      {"@" + Path("data"), "Is a directory"},
      {write("big.keys", std::string(host::kMaxKeyScriptBytes + 1, ' ')), "larger than"},
      {write("nul.keys", std::string("5:Esc\0", 6)), "byte 0x00 at offset 5"},
      {write("bell.keys", "5:Esc\a"), "byte 0x07 at offset 5"},
      {write("bad.keys", "5:Esc\n7:Hyper\n"), "key '7:Hyper'"},
  };
  for (const Case& c : cases) {
    std::string err;
    LaunchOptions refused;
    EXPECT_EQ(Parse({"--keys", c.value}, refused, &err), 2) << c.value;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.value.substr(1)), std::string::npos) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
  }
  // A script as large as a script may be still reads.
  LaunchOptions largest;
  EXPECT_EQ(Parse({"--keys", write("largest.keys", std::string(host::kMaxKeyScriptBytes, '\n'))},
                  largest),
            std::nullopt);
}

// --record-keys is the window's: a headless run's keys are its script.
TEST(OptionsTest, RecordKeysIsAnOptionOfTheWindow) {
  LaunchOptions options;
  EXPECT_EQ(Parse({"--record-keys", "k.keys"}, options), std::nullopt);
  EXPECT_EQ(options.record_keys, std::filesystem::path("k.keys"));
  LaunchOptions headless;
  EXPECT_EQ(Parse({"--headless", "--record-keys", "k.keys"}, headless), 2);
}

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

  // Existing is not enough: a regular file named as the data directory also gives status 1.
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

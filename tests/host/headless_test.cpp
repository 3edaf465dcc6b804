#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/file_sinks.h"
#include "host/launcher.h"
#include "host/recorder.h"
#include "platform/vga.h"
#include "tests/host/host_fixture.h"
#include "tests/host/png_reader.h"
#include "tests/host/test_program.h"

namespace {

struct Outputs {
  int status = -1;
  std::string out, err, console, wav, graphics, text;
};

class HeadlessTest : public HostTest {
 protected:
  // A recorder on a machine of its own over data with the launcher's sinks, keeping no
  // screenshots.
  struct RecorderRun {
    RecorderRun(const std::string& data, const host::LaunchOptions& options, std::ostream& out,
                std::ostream& err)
        : machine(Config(data)),
          sound(options),
          console(out, options),
          lines(err),
          recorder(machine, options, host::RunSinks{frames, sound, console, lines}) {}
    static pc::MachineConfig Config(const std::string& data) {
      pc::MachineConfig config;
      config.data_dir = data;
      return config;
    }
    struct NoFrames : host::FrameSink {
      bool Keep(const host::Screenshot&, const pc::Frame&, std::string&) override { return true; }
    };
    pc::Machine machine;
    NoFrames frames;
    host::WavSink sound;
    host::ConsoleSink console;
    host::LineSink lines;
    host::Recorder recorder;
  };

  // A run with every output, keys as given, and the extra options.
  Outputs Launch(const std::string& name, const std::string& keys = "5:Enter 12:Up",
                 std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless",
                                     "--data",
                                     Path("data"),
                                     "--keys",
                                     keys,
                                     "--screenshot",
                                     "20:" + Path(name + "-graphics.png"),
                                     "--screenshot",
                                     "38:" + Path(name + "-text.png"),
                                     "--wav",
                                     Path(name + ".wav"),
                                     "--console",
                                     Path(name + ".con")};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    Outputs run;
    run.status = host::Launch(args, TestProgram(), out, err);
    run.out = out.str();
    run.err = err.str();
    run.console = Read(Path(name + ".con"));
    run.wav = Read(Path(name + ".wav"));
    run.graphics = Read(Path(name + "-graphics.png"));
    run.text = Read(Path(name + "-text.png"));
    return run;
  }
};

TEST_F(HeadlessTest, RunsRecordTheScreenTheCardAndTheConsole) {
  const Outputs run = Launch("a");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  // The console: the banner first, the keys as the latch saw them, the farewell in CP437.
  EXPECT_EQ(run.console.rfind(kBanner, 0), 0u) << run.console;
  EXPECT_NE(run.console.find("key 1C\r\nkey 9C\r\n"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("key 48\r\n"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("bye \x82t\x82\r\n"), std::string::npos);
  EXPECT_EQ(run.out.substr(run.out.size() - 11), "bye \u00E9t\u00E9\r\n");

  // The card played the ramp once, all of it, at 45455 Hz.
  ASSERT_EQ(run.wav.size(), 44u + kRampBytes);
  EXPECT_EQ(run.wav.substr(24, 4), std::string("\x8F\xB1\0\0", 4));
  for (uint16_t i = 0; i < kRampBytes; ++i) {
    ASSERT_EQ(static_cast<uint8_t>(run.wav[44 + i]), RampByte(i)) << i;
  }

  // Retrace 20 shows the rows drawn so far in mode 13h; retrace 38 the text screen.
  const IndexedPng graphics = ReadIndexedPng(Path("a-graphics.png"));
  ASSERT_TRUE(graphics.ok);
  EXPECT_EQ(graphics.width, 320);
  EXPECT_EQ(graphics.height, 200);
  EXPECT_EQ(graphics.color_type, PNG_COLOR_TYPE_PALETTE);
  // Row y, drawn at the program's frame y, holds colour (x + y) % 15 + 1, right of the lines
  // "key NN" that the BIOS teletype drew over the first rows' left.
  for (const auto& [x, y] : {std::pair{60, 0}, {74, 0}, {75, 0}, {60, 1}, {319, 5}}) {
    EXPECT_EQ(graphics.pixels[y * 320 + x], (x + y) % 15 + 1) << x << "," << y;
  }
  EXPECT_EQ(graphics.pixels[199 * 320], 0);  // not drawn yet
  EXPECT_EQ(graphics.palette.at(1).green, 255);
  const IndexedPng text = ReadIndexedPng(Path("a-text.png"));
  ASSERT_TRUE(text.ok);
  EXPECT_EQ(text.width, 640);
  EXPECT_EQ(text.height, 400);
}

TEST_F(HeadlessTest, TheSameOptionsGiveTheSameBytes) {
  const Outputs first = Launch("first");
  const Outputs second = Launch("second");
  EXPECT_EQ(first.status, second.status);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.console, second.console);
  EXPECT_EQ(first.wav, second.wav);
  EXPECT_EQ(first.graphics, second.graphics);
  EXPECT_EQ(first.text, second.text);
  EXPECT_FALSE(first.graphics.empty());
  EXPECT_FALSE(first.text.empty());

  // Keys at other frames change what the program saw.
  const Outputs other = Launch("other", "5:Esc");
  EXPECT_EQ(other.status, 0);
  EXPECT_NE(other.console.find("key 01\r\nkey 81\r\n"), std::string::npos) << other.console;
  EXPECT_EQ(other.wav, first.wav);
}

TEST_F(HeadlessTest, MaxFramesStopsWithStatusThreeNamesTheMissedScreenshotAndShowsTheEnd) {
  const Outputs run = Launch("stopped", "5:Enter",
                             {"--max-frames", "25", "--screenshot", "end:" + Path("end.png")});
  EXPECT_EQ(run.status, 3);
  EXPECT_FALSE(run.graphics.empty());
  EXPECT_TRUE(run.text.empty());
  EXPECT_NE(run.err.find("stopped-text.png"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The screenshot of the end is the screen where the run stopped: still in mode 13h.
  const IndexedPng end = ReadIndexedPng(Path("end.png"));
  ASSERT_TRUE(end.ok);
  EXPECT_EQ(end.width, 320);
  EXPECT_EQ(run.console.rfind(kBanner, 0), 0u);  // the console file is written all the same
}

TEST_F(HeadlessTest, WithoutACardNothingIsPlayed) {
  const Outputs run = Launch("quiet", "", {"--sb", "none"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("no card"), std::string::npos);
  EXPECT_EQ(run.wav.size(), 44u);
}

TEST_F(HeadlessTest, BytesPlayedSinceTheLastRetraceReachTheWav) {
  std::ostringstream out, err;
  const std::string wav = Path("tail.wav");
  EXPECT_EQ(host::Launch({"--headless", "--data", Path("data"), "--wav", wav},
                         TestProgram(HaltEarlyMain), out, err),
            0);
  const std::string file = Read(wav);
  ASSERT_GE(file.size(), 44u);
  const uint32_t data_bytes = static_cast<uint8_t>(file[40]) | static_cast<uint8_t>(file[41]) << 8;
  const std::string bytes = file.substr(44, data_bytes);
  ASSERT_FALSE(bytes.empty());
  EXPECT_LT(bytes.size(), 20u);
  for (uint16_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ(static_cast<uint8_t>(bytes[i]), RampByte(i));
}

// A little-endian field of a WAV file's header.
uint32_t WavField(const std::string& wav, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(wav.at(at + i))} << (8 * i);
  return value;
}

// A program that sets another time constant than the intro's plays at its own speed: the WAV
// names its rate, and holds as many bytes a virtual second.
TEST_F(HeadlessTest, TheWavTakesTheRateTheProgramSets) {
  const struct Case {
    const char* name;
    uint16_t (*main)();
    uint32_t period_us, rate_hz;
    int retraces;  // played for, before the program halts the card
  } cases[] = {
      {"the intro's", TimedRampMain<234, 4>, 22, 45455, 4},
      {"22 kHz", TimedRampMain<211, 8>, 45, 22222, 8},
      {"10 kHz", TimedRampMain<156, 3>, 100, 10000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    const std::string wav_file = Path("rate.wav");
    ASSERT_EQ(host::Launch({"--headless", "--data", Path("data"), "--wav", wav_file},
                           TestProgram(c.main), out, err),
              0)
        << err.str();
    const std::string wav = Read(wav_file);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(WavField(wav, 24), c.rate_hz);  // samples a second
    EXPECT_EQ(WavField(wav, 28), c.rate_hz);  // bytes a second
    // From one retrace's start to that of retraces later, a byte each period.
    const double played_us = c.retraces * pc::Vga::kFrameNs / 1000.0;
    EXPECT_NEAR(WavField(wav, 40), played_us / c.period_us, 2);
    EXPECT_LT(WavField(wav, 40), kRampBytes);
  }
}

TEST_F(HeadlessTest, TheLaunchersSinksKeepNoSoundOrConsoleButStreamThemIntoTheirFiles) {
  host::LaunchOptions options;
  options.wav = Path("stream.wav");
  options.console = Path("stream.con");
  std::ostringstream out, err;
  RecorderRun run(Path("data"), options, out, err);
  host::Recorder& recorder = run.recorder;
  ASSERT_TRUE(recorder.Start(45455)) << err.str();
  const std::vector<uint8_t> block(1 << 16, 0x42);
  for (int i = 0; i < 64; ++i) recorder.OnSound(block, 45455);
  for (int i = 0; i < 100'000; ++i) recorder.OnConsole('A');
  // Four megabytes of sound and 100,000 console bytes are on their way to the files before the
  // run ends (all but what the C library buffers), under temporary names until then.
  const auto partial = [this](const std::string& name) -> uintmax_t {
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      if (entry.path().filename().string().starts_with("." + name + ".part-")) {
        return entry.file_size();
      }
    }
    return 0;
  };
  EXPECT_GE(partial("stream.wav"), 64u << 16);
  EXPECT_GE(partial("stream.con"), 90'000u);
  EXPECT_FALSE(std::filesystem::exists(Path("stream.wav")));
  const host::Recorder::Outcome outcome = recorder.Finish();
  EXPECT_EQ(partial("stream.wav") + partial("stream.con"), 0u);
  EXPECT_TRUE(outcome.written && outcome.complete) << err.str();
  const std::string wav = Read(Path("stream.wav"));
  ASSERT_EQ(wav.size(), 44u + (64u << 16));
  EXPECT_EQ(wav.substr(40, 4), std::string("\0\0\x40\0", 4));
  EXPECT_EQ(std::filesystem::file_size(Path("stream.con")), 100'000u);
}

// The terminal's last line is ended for the shell's prompt; the console file keeps the bytes.
TEST_F(HeadlessTest, TheTerminalsOutputEndsWithALineFeed) {
  const struct {
    const char* printed;
    const char* shown;
  } cases[] = {
      {"", ""}, {"bye", "bye\n"}, {"bye\r\n", "bye\r\n"}, {"bye\n\r", "bye\n\r\n"}, {"\n", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    host::LaunchOptions options;
    options.console = Path("end.con");
    std::ostringstream out, err;
    RecorderRun run(Path("data"), options, out, err);
    host::Recorder& recorder = run.recorder;
    ASSERT_TRUE(recorder.Start(45455)) << err.str();
    for (const char* p = c.printed; *p; ++p) recorder.OnConsole(static_cast<uint8_t>(*p));
    recorder.Finish();
    EXPECT_EQ(out.str(), c.shown);
    EXPECT_EQ(Read(Path("end.con")), c.printed);
  }
}

TEST_F(HeadlessTest, AnOutputThatCannotBeWrittenFailsTheRun) {
  std::ostringstream out, err;
  const std::string wav = Path("missing-dir/s.wav");
  EXPECT_EQ(
      host::Launch({"--headless", "--data", Path("data"), "--wav", wav}, TestProgram(), out, err),
      1);
  const std::string errors = err.str();
  EXPECT_EQ(errors.rfind("veldrin: cannot write " + wav + ": ", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
}

}  // namespace

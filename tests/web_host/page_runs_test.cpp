// The page's runs of the intro beside the launcher's headless run: the deterministic run gives
// the same screenshots, card bytes and console whatever its yields; the real-time run, paced by
// a page's clock in slices, plays the same card bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/dac_colour.h"
#include "host/launcher.h"
#include "host/web/deterministic_run.h"
#include "host/web/page_session.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"
#include "tests/host/png_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kWavHeaderBytes = 44;

const program::Description& Intro() {
  return program::Veldrin();
}

// The samples of a WAV file: the count in the header's last field, without the pad byte.
std::string WavData(const std::string& wav) {
  if (wav.size() < kWavHeaderBytes) return {};
  const auto byte = [&wav](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(wav[i]));
  };
  const uint32_t count = byte(40) | byte(41) << 8 | byte(42) << 16 | byte(43) << 24;
  return wav.substr(kWavHeaderBytes, count);
}

class PageRunsTest : public HostTest {
 protected:
  PageRunsTest() {
    for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR))
      fs::copy(entry.path(), dir() / "data" / entry.path().filename());
    fs::create_directories(dir() / "work");
  }

  // The launcher's headless run with keys, a frame limit, screenshots at frames, the WAV and
  // the console, on its own copy of the data files.
  struct Native {
    int status = -1;
    std::vector<IndexedPng> screenshots;
    std::string sound, console;
  };
  Native RunNative(const std::string& keys, uint64_t max_frames,
                   const std::vector<uint64_t>& frames) {
    fs::copy(dir() / "data", dir() / "native-data", fs::copy_options::recursive);
    std::vector<std::string> args = {"--headless",   "--quiet",
                                     "--data",       Path("native-data"),
                                     "--max-frames", std::to_string(max_frames),
                                     "--wav",        Path("native.wav"),
                                     "--console",    Path("native.con")};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    for (uint64_t f : frames) {
      args.insert(args.end(),
                  {"--screenshot", std::to_string(f) + ":" + Path(std::to_string(f) + ".png")});
    }
    std::ostringstream out, err;
    const host::Program program{program::Veldrin(), nullptr, "", std::nullopt};
    Native native;
    native.status = host::Launch(args, program, out, err);
    EXPECT_EQ(err.str(), "");
    for (uint64_t f : frames)
      native.screenshots.push_back(ReadIndexedPng(Path(std::to_string(f) + ".png")));
    native.sound = WavData(Read(Path("native.wav")));
    native.console = Read(Path("native.con"));
    return native;
  }
};

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST_F(PageRunsTest, TheDeterministicRunIsTheHeadlessRunWhateverItsYields) {
  const std::string keys = "620:Down 640:Enter 720:Esc";
  const std::vector<uint64_t> frames = {600, 700, 780};
  // Long enough a run for the host's time to make it yield.
  constexpr uint64_t kMaxFrames = 3000;
  const Native native = RunNative(keys, kMaxFrames, frames);
  ASSERT_EQ(native.status, host::Recorder::kStoppedStatus);

  host::LaunchOptions options;
  options.keys = host::ParseKeyScript(keys);
  options.max_frames = kMaxFrames;
  options.quiet = true;
  for (uint64_t f : frames) options.screenshots.push_back({f, ""});
  int yields = 0;
  // Each yield costs host time, as the browser's turn would.
  const web::DeterministicResult page =
      web::RunDeterministic(Intro(), dir() / "data", dir() / "work", options, [&yields] {
        ++yields;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      });
  EXPECT_GT(yields, 0);
  EXPECT_EQ(page.status, native.status);
  EXPECT_EQ(page.errors, std::vector<std::string>{});
  ASSERT_EQ(page.captures.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const pc::Frame& capture = page.captures[i];
    const IndexedPng& png = native.screenshots[i];
    EXPECT_EQ(capture.number, frames[i]);
    ASSERT_EQ(capture.width, png.width);
    ASSERT_EQ(capture.height, png.height);
    EXPECT_TRUE(capture.pixels == png.pixels) << "retrace " << frames[i];
    for (int c = 0; c < 256; ++c) {
      ASSERT_EQ(host::DacTo8Bit(capture.dac[c * 3]), png.palette[c].red) << frames[i];
      ASSERT_EQ(host::DacTo8Bit(capture.dac[c * 3 + 2]), png.palette[c].blue) << frames[i];
    }
  }
  EXPECT_TRUE(Text(page.sound) == native.sound) << page.sound.size() << " " << native.sound.size();
  EXPECT_EQ(Text(page.console), native.console);
}

TEST_F(PageRunsTest, ADeterministicRunReportsWhatTheLauncherWould) {
  host::LaunchOptions options;
  options.max_frames = 50;
  options.screenshots.push_back({70, "retrace 70"});  // after the run's end
  const web::DeterministicResult page =
      web::RunDeterministic(Intro(), dir() / "data", dir() / "work", options, [] {});
  // As the launcher: the frame limit's status, and the screenshot it could not take named.
  EXPECT_EQ(page.status, host::Recorder::kStoppedStatus);
  ASSERT_EQ(page.errors.size(), 1u);
  EXPECT_NE(page.errors[0].find("retrace 70"), std::string::npos) << page.errors[0];
  EXPECT_TRUE(page.captures.empty());
}

// A page whose clock moves on by step_ms at each tick, acting at ticks as the page would.
struct PageClock {
  int64_t ms = 0;
  int64_t step_ms;
};

TEST_F(PageRunsTest, TheRealTimeRunPlaysTheHeadlessCardBytes) {
  const Native native = RunNative("", 400, {});
  constexpr uint64_t kFrames = 300;
  std::vector<uint8_t> played;
  std::optional<web::PageSession> session;
  PageClock clock{0, 7};
  pc::MachineConfig config;
  config.data_dir = dir() / "data";
  session.emplace(Intro(), config, [&] {
    // A tick: the sound of the slice, then the clock moves on.
    const std::vector<uint8_t> bytes = session->TakeSound();
    played.insert(played.end(), bytes.begin(), bytes.end());
    if (session->frames() >= kFrames) session->Stop(3);
    clock.ms += clock.step_ms;
    session->SetClock(clock.ms * 1'000'000);
  });
  EXPECT_EQ(session->screen().mode, 3) << "before its start the machine shows its text screen";
  session->SetClock(0);
  EXPECT_EQ(session->Run(), 3);
  const std::vector<uint8_t> rest = session->TakeSound();
  played.insert(played.end(), rest.begin(), rest.end());

  EXPECT_GE(session->frames(), kFrames);
  EXPECT_EQ(session->screen().mode, 0x13);
  // About as much virtual time as the clock gave it, and the card's bytes of that time.
  EXPECT_NEAR(clock.ms, session->frames() * 1000 / 70.086, 100);
  ASSERT_GT(played.size(), 45'455u);
  ASSERT_LE(played.size(), native.sound.size());
  EXPECT_TRUE(Text(played) == native.sound.substr(0, played.size()));
  EXPECT_EQ(session->sound_dropped(), 0u);
}

TEST_F(PageRunsTest, SoundThePageDoesNotTakeKeepsItsLastSecondAndARecordingKeepsAll) {
  const Native native = RunNative("", 400, {});
  std::optional<web::PageSession> session;
  int64_t clock_ms = 0;
  pc::MachineConfig config;
  config.data_dir = dir() / "data";
  std::string error;
  const fs::path recording = dir() / "work" / "recording.wav";
  session.emplace(Intro(), config, [&] {
    if (session->frames() >= 20 && !session->recording() && clock_ms < 1000) {
      ASSERT_TRUE(session->StartRecording(recording, error)) << error;
    }
    if (session->frames() >= 300) session->Stop(3);
    clock_ms += 10;
    session->SetClock(clock_ms * 1'000'000);
  });
  session->SetClock(0);
  session->Run();
  ASSERT_TRUE(session->StopRecording(error)) << error;

  const std::vector<uint8_t> pending = session->TakeSound();
  ASSERT_EQ(pending.size(), web::PageSession::kMaxPendingSound);
  const uint64_t dropped = session->sound_dropped();
  ASSERT_GT(dropped, 0u);
  // The newest bytes, in order: what the card played after the dropped ones.
  EXPECT_TRUE(Text(pending) == native.sound.substr(dropped, pending.size()));
  // The recording began before the card's first byte: it holds every byte played.
  const std::string wav = Read(recording);
  EXPECT_TRUE(wav.substr(kWavHeaderBytes, dropped + pending.size()) ==
              native.sound.substr(0, dropped + pending.size()));
}

// A menu picture of a gigabyte (sparse, so it costs no disk), which the intro reads for many
// minutes with no idle point: the run still follows the page's clock in slices, and the page's
// stop ends it inside the read.
TEST_F(PageRunsTest, AStopEndsTheRealTimeRunInsideALongDosTransfer) {
  fs::resize_file(dir() / "data" / "SMENU.PCX", 1ull << 30);
  constexpr int64_t kStopMs = 30'000;
  std::optional<web::PageSession> session;
  int64_t clock_ms = 0;
  int yields_after_stop = 0;
  pc::MachineConfig config;
  config.data_dir = dir() / "data";
  session.emplace(Intro(), config, [&] {
    session->TakeSound();
    if (clock_ms >= kStopMs) {
      ++yields_after_stop;
      session->Stop(3);
    }
    clock_ms += 10;
    session->SetClock(clock_ms * 1'000'000);
  });
  session->SetClock(0);
  EXPECT_EQ(session->Run(), 3);
  EXPECT_EQ(yields_after_stop, 1);
  // The machine's time followed the clock through the read (the read alone takes a PC minutes).
  EXPECT_NEAR(static_cast<double>(session->frames()) / 70.086, kStopMs / 1000.0, 0.5);
}

}  // namespace

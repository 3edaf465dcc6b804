// The page's runs of the intro beside the launcher's headless run: the deterministic run gives
// the same screenshots, card bytes and console whatever its yields; the real-time run, paced by
// a page's clock in slices, plays the same card bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/dac_colour.h"
#include "host/launcher.h"
#include "host/web/deterministic_run.h"
#include "host/web/page_session.h"
#include "host/web/page_words.h"
#include "program/veldrin.h"
#include "tests/host/host_fixture.h"
#include "tests/host/png_reader.h"
#include "tests/host/test_program.h"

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
  ASSERT_EQ(native.status, host::kStoppedStatus);

  host::LaunchOptions options;
  options.keys = host::ParseKeyScript(keys);
  options.max_frames = kMaxFrames;
  options.quiet = true;
  for (uint64_t f : frames) options.screenshots.push_back({f, ""});
  int yields = 0;
  // Each yield costs host time, as the browser's turn would.
  const web::DeterministicResult page =
      web::RunDeterministic(Intro(), dir() / "data", options, [&yields] {
        ++yields;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      });
  EXPECT_GT(yields, 0);
  EXPECT_EQ(page.status, native.status);
  EXPECT_TRUE(page.diagnostics.empty());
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
      web::RunDeterministic(Intro(), dir() / "data", options, [] {});
  // As the launcher: the frame limit's status, and the screenshot it could not take named.
  EXPECT_EQ(page.status, host::kStoppedStatus);
  ASSERT_EQ(page.diagnostics.size(), 1u);
  const auto* missed = std::get_if<host::ScreenshotNotReached>(&page.diagnostics[0]);
  ASSERT_NE(missed, nullptr);
  EXPECT_EQ(missed->frame, 70u);
  EXPECT_EQ(missed->last_frame, 50u);
  EXPECT_EQ(web::PageWords(page.diagnostics[0]),
            "no capture of retrace 70: the run ended at retrace 50");
  EXPECT_TRUE(page.captures.empty());
}

// A page whose clock moves on by step_ms at each tick, acting at ticks as the page would; at
// tick stall_at it moves on by stall_ms instead (a host that stalled: the machine falls behind).
struct PageClock {
  int64_t ms = 0;
  int64_t step_ms;
  int ticks = 0;
  int stall_at = -1;
  int64_t stall_ms = 0;
  void Tick() { ms += ticks++ == stall_at ? stall_ms : step_ms; }
};

// A real-time run of the intro in session, on a copy of the data as built, paced by clock: at
// each tick the page takes the card's bytes of the slice, at_tick acts as the page would, and
// the run is stopped (status 3) once it has reached frames retraces.
struct Played {
  int status = -1;
  std::vector<uint8_t> sound;  // every byte the card played
};
Played PlayRealTime(std::optional<web::PageSession>& session, PageClock& clock, uint64_t frames,
                    const fs::path& data_dir, const std::function<void()>& at_tick = {}) {
  Played played;
  pc::MachineConfig config;
  config.data_dir = data_dir;
  session.emplace(Intro(), config, [&] {
    for (web::SoundBlock block; !(block = session->TakeSound()).bytes.empty();) {
      EXPECT_EQ(block.rate_hz, 45455u);
      played.sound.insert(played.sound.end(), block.bytes.begin(), block.bytes.end());
    }
    if (at_tick) at_tick();
    if (session->frames() >= frames) session->Stop(3);
    clock.Tick();
    session->SetClock(clock.ms * 1'000'000);
  });
  EXPECT_EQ(session->screen().mode, 3) << "before its start the machine shows its text screen";
  session->SetClock(0);
  played.status = session->Run();
  const std::vector<uint8_t> rest = session->TakeSound().bytes;
  played.sound.insert(played.sound.end(), rest.begin(), rest.end());
  EXPECT_TRUE(session->TakeSound().bytes.empty()) << "the intro plays at one rate";
  return played;
}

// The card's bytes do not depend on how the clock went: a host that stalls leaves the machine
// behind the clock, and it catches up at its events' own times, so a stall at the start or
// later changes nothing the program sees.
TEST_F(PageRunsTest, TheRealTimeRunPlaysTheHeadlessCardBytes) {
  const Native native = RunNative("", 400, {});
  constexpr uint64_t kFrames = 300;
  const struct {
    const char* name;
    PageClock clock;
  } cases[] = {
      {"a tick every 7 ms", {0, 7}},
      {"a stall of a second at the first tick", {0, 7, 0, 0, 1000}},
      {"a stall of 400 ms at the fifth tick", {0, 7, 0, 4, 400}},
      {"a stall of a second later on", {0, 7, 0, 200, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<web::PageSession> session;
    PageClock clock = c.clock;
    const Played played = PlayRealTime(session, clock, kFrames, dir() / "data");

    EXPECT_EQ(played.status, 3);
    EXPECT_GE(session->frames(), kFrames);
    EXPECT_EQ(session->screen().mode, 0x13);
    ASSERT_GT(played.sound.size(), 45'455u);
    ASSERT_LE(played.sound.size(), native.sound.size());
    EXPECT_TRUE(Text(played.sound) == native.sound.substr(0, played.sound.size()));
    EXPECT_EQ(session->sound_dropped(), 0u);
    if (c.clock.stall_at < 0) {
      // About as much virtual time as the clock gave it.
      EXPECT_NEAR(clock.ms, session->frames() * 1000 / 70.086, 100);
    }
  }
}

// Keys pressed in a real-time session reach the machine at retrace starts, and the session's
// replay run headless plays the same card bytes. Each case is a timing of the menu's keys (into
// the set-up screen, out, "exit") after which the program's polls once fell apart in the two
// runs: the real-time clock had jumped to the event itself, the headless one to its quantum
// step, and a byte of the song came out one level off, or hundreds of bytes did.
TEST_F(PageRunsTest, ARealTimeSessionWithKeysReplaysHeadlessToTheSameCardBytes) {
  using Keys = std::vector<std::pair<uint64_t, const char*>>;  // frame, code (+ press, - release)
  const auto menu_keys = [](uint64_t down, uint64_t enter, uint64_t down2, uint64_t down3,
                            uint64_t esc, uint64_t exit) {
    return Keys{{down, "+ArrowDown"},  {down + 3, "-ArrowDown"},  {enter, "+Enter"},
                {enter + 3, "-Enter"}, {down2, "+ArrowDown"},     {down2 + 3, "-ArrowDown"},
                {down3, "+ArrowDown"}, {down3 + 3, "-ArrowDown"}, {esc, "+Escape"},
                {esc + 3, "-Escape"},  {exit, "+Escape"},         {exit + 3, "-Escape"}};
  };
  const Keys cases[] = {
      menu_keys(689, 718, 750, 781, 805, 1624),
      menu_keys(664, 694, 721, 745, 771, 1614),
      menu_keys(666, 692, 719, 745, 771, 1635),
  };
  constexpr uint64_t kFrames = 1700;
  for (const Keys& keys : cases) {
    SCOPED_TRACE(keys.front().first);
    // The set-up screen may save its settings: each run starts from the data as built.
    fs::remove_all(dir() / "session-data");
    fs::copy(dir() / "data", dir() / "session-data", fs::copy_options::recursive);
    std::optional<web::PageSession> session;
    PageClock clock{0, 7};
    size_t next = 0;
    const Played played = PlayRealTime(session, clock, kFrames, dir() / "session-data", [&] {
      // A key given before retrace f starts reaches the machine at its start.
      for (; next < keys.size() && session->frames() + 1 >= keys[next].first; ++next) {
        const std::string_view key = keys[next].second;
        ASSERT_TRUE(session->Key(key.substr(1),
                                 key[0] == '+' ? pc::KeyAction::kPress : pc::KeyAction::kRelease));
      }
    });
    ASSERT_EQ(next, keys.size());

    fs::remove_all(dir() / "native-data");
    const Native native = RunNative(session->Replay(), kFrames, {});
    ASSERT_GT(played.sound.size(), 45'455u);
    ASSERT_LE(played.sound.size(), native.sound.size());
    EXPECT_TRUE(Text(played.sound) == native.sound.substr(0, played.sound.size()));
  }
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

  const std::vector<uint8_t> pending = session->TakeSound().bytes;
  ASSERT_EQ(pending.size(), 45'455u);  // a second at the intro's rate
  const uint64_t dropped = session->sound_dropped();
  ASSERT_GT(dropped, 0u);
  // The newest bytes, in order: what the card played after the dropped ones.
  EXPECT_TRUE(Text(pending) == native.sound.substr(dropped, pending.size()));
  // The recording began before the card's first byte: it holds every byte played.
  const std::string wav = Read(recording);
  EXPECT_TRUE(wav.substr(kWavHeaderBytes, dropped + pending.size()) ==
              native.sound.substr(0, dropped + pending.size()));
}

// A program whose time constant makes the card play 3,906 bytes a second: its ramp lasts a
// little over a second, the page takes none of it.
TEST_F(PageRunsTest, ThePageKeepsAndRecordsTheSoundAtTheRateTheProgramSets) {
  constexpr uint32_t kRate = 3906;
  std::optional<web::PageSession> session;
  int64_t clock_ms = 0;
  pc::MachineConfig config;
  config.data_dir = dir() / "data";
  session.emplace(TestProgram(TimedRampMain<0, 80>).description, config, [&] {
    clock_ms += 10;
    session->SetClock(clock_ms * 1'000'000);
  });
  std::string error;
  const fs::path recording = dir() / "work" / "slow.wav";
  ASSERT_TRUE(session->StartRecording(recording, error)) << error;
  session->SetClock(0);
  EXPECT_EQ(session->Run(), 0);
  ASSERT_TRUE(session->StopRecording(error)) << error;

  // What waits is the last second at the card's rate, the rest dropped.
  const web::SoundBlock pending = session->TakeSound();
  EXPECT_EQ(pending.rate_hz, kRate);
  ASSERT_EQ(pending.bytes.size(), kRate);
  EXPECT_EQ(session->sound_dropped(), kRampBytes - kRate);
  for (size_t i = 0; i < pending.bytes.size(); ++i)
    ASSERT_EQ(pending.bytes[i], RampByte(static_cast<uint16_t>(kRampBytes - kRate + i))) << i;
  EXPECT_TRUE(session->TakeSound().bytes.empty());

  // The recording holds the whole ramp, its header at the card's rate.
  const std::string wav = Read(recording);
  ASSERT_EQ(wav.size(), kWavHeaderBytes + kRampBytes);
  EXPECT_EQ(wav.substr(24, 8), std::string("\x42\x0F\0\0\x42\x0F\0\0", 8));
  for (uint16_t i = 0; i < kRampBytes; ++i)
    ASSERT_EQ(static_cast<uint8_t>(wav[kWavHeaderBytes + i]), RampByte(i)) << i;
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
      session->Stop(host::kStoppedStatus);
    }
    clock_ms += 10;
    session->SetClock(clock_ms * 1'000'000);
  });
  session->SetClock(0);
  EXPECT_EQ(session->Run(), host::kStoppedStatus);
  EXPECT_EQ(yields_after_stop, 1);
  // The machine's time followed the clock through the read (the read alone takes a PC minutes).
  EXPECT_NEAR(static_cast<double>(session->frames()) / 70.086, kStopMs / 1000.0, 0.5);
}

}  // namespace

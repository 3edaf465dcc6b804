// The real window under Xvfb: keys from xdotool, screenshots from Ctrl+F5, the sound from SDL's
// disk audio driver, compared with headless runs of the same program.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/window/png_reader.h"
#include "tests/window/xvfb_session.h"

namespace window_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Headless frames at which the screens are shown, their cursor pulsing through all its
// pictures in a 60-retrace cycle.
constexpr int kMenuFrame = 600;
constexpr int kSetupKeysFrame = 620;
constexpr int kCycleFrames = 60;

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = MissingTools()) GTEST_SKIP() << *missing;
    dir_ =
        fs::temp_directory_path() / ("veldrin-window-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    // A fresh copy of the built data, so that the configuration the run writes stays here.
    for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR, ec_)) {
      fs::copy(entry.path(), dir_ / "data" / entry.path().filename(), ec_);
    }
    have_data_ = fs::exists(dir_ / "data" / "VELDRIN.CFG");
    ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_, ec_);
  }

  static constexpr const char* kNoData = "the built data files are missing from " VELDRIN_DATA_DIR;

  // The headless run's raw frames [first, first + count) under keys, as RGB pictures.
  std::vector<Picture> HeadlessFrames(const std::string& keys, int first, int count) {
    const fs::path out = dir_ / ("headless-" + std::to_string(first));
    fs::create_directories(out);
    std::vector<std::string> args{VELDRIN_BINARY, "--headless",
                                  "--data",       (dir_ / "data").string(),
                                  "--max-frames", std::to_string(first + count)};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    for (int f = first; f < first + count; ++f) {
      args.push_back("--screenshot");
      args.push_back(std::to_string(f) + ":" + (out / (std::to_string(f) + ".png")).string());
    }
    EXPECT_EQ(RunProgram(args), 3);
    std::vector<Picture> frames;
    for (int f = first; f < first + count; ++f) {
      if (auto p = ReadPng(out / (std::to_string(f) + ".png"))) frames.push_back(std::move(*p));
    }
    return frames;
  }

  // Ctrl+F5 in the window; the raw picture it wrote.
  std::optional<Picture> WindowScreenshot() {
    const auto before = CaptureCount();
    x_.Chord("ctrl+F5");
    for (int i = 0; i < 50 && CaptureCount() == before; ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(100ms);
    std::optional<Picture> raw;
    for (const auto& e : fs::directory_iterator(dir_ / "capture", ec_)) {
      if (e.path().filename().string().ends_with("-raw.png"))
        latest_raw_ = std::max(latest_raw_, e.path());
    }
    return latest_raw_.empty() ? std::nullopt : ReadPng(latest_raw_);
  }
  size_t CaptureCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "capture", ec_)) ++n;
    return n;
  }

  bool LaunchWindow(std::vector<std::string> args = {}) {
    args.insert(args.end(),
                {"--data", (dir_ / "data").string(), "--capture-dir", (dir_ / "capture").string()});
    if (!x_.Launch(args, dir_ / "audio.raw")) return false;
    return x_.WaitForWindow(20s) != 0;
  }

  // The program's window as it is now. Looked up at each use: SDL replaces the first X window
  // by a new one when it tries an OpenGL renderer, so an id taken at the start may have gone.
  unsigned long Window() { return x_.WaitForWindow(10s); }

  static bool OneOf(const std::optional<Picture>& shot, const std::vector<Picture>& frames) {
    return shot && std::any_of(frames.begin(), frames.end(), [&](const Picture& f) {
             return f.width == shot->width && f.height == shot->height && f.rgb == shot->rgb;
           });
  }

  // Screenshots until one equals a frame of frames or timeout has passed; the last one taken.
  // The screens fade out and in, which on a loaded machine takes longer than its second.
  std::optional<Picture> ScreenshotShowing(const std::vector<Picture>& frames,
                                           std::chrono::seconds timeout) {
    std::optional<Picture> shot;
    for (auto end = std::chrono::steady_clock::now() + timeout;
         !OneOf(shot, frames) && std::chrono::steady_clock::now() < end;) {
      shot = WindowScreenshot();
    }
    return shot;
  }

  XvfbSession x_;
  fs::path dir_;
  std::error_code ec_;
  bool have_data_ = false;
  fs::path latest_raw_;
};

TEST_F(WindowTest, KeysDriveTheMenuToSetUpAndBackAndScreenshotsEqualHeadlessFrames) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  const std::vector<Picture> menu = HeadlessFrames("", kMenuFrame, kCycleFrames);
  const std::string to_setup =
      std::to_string(kSetupKeysFrame) + ":Down " + std::to_string(kSetupKeysFrame + 20) + ":Enter";
  const std::vector<Picture> setup = HeadlessFrames(to_setup, kSetupKeysFrame + 80, kCycleFrames);
  ASSERT_EQ(menu.size(), size_t{kCycleFrames});
  ASSERT_EQ(setup.size(), size_t{kCycleFrames});
  ASSERT_FALSE(OneOf(setup[0], menu)) << "the set-up screen looks like the main menu";

  ASSERT_TRUE(LaunchWindow());
  ASSERT_TRUE(OneOf(ScreenshotShowing(menu, 30s), menu))
      << "the window never showed the headless run's main menu";
  EXPECT_EQ(x_.WindowName(Window()), "VeldriN");  // a machine that suits the intro explains nothing

  x_.Press("Down");
  x_.Press("Return");
  const std::optional<Picture> shot = ScreenshotShowing(setup, 10s);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(OneOf(shot, setup)) << "the window never showed the headless run's set-up screen";
  // The raw screenshot keeps the CRT's pixel shape; the other one is 1600x1200.
  EXPECT_EQ(shot->phys_x * 5, shot->phys_y * 6);
  const auto big =
      ReadPng(fs::path(latest_raw_.string().substr(0, latest_raw_.string().size() - 8) + ".png"));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width, 1600);
  EXPECT_EQ(big->height, 1200);

  x_.Press("Escape");
  EXPECT_TRUE(OneOf(ScreenshotShowing(menu, 10s), menu)) << "Esc did not bring the main menu back";
  x_.RequestClose(Window());
  EXPECT_EQ(x_.WaitForExit(10s), 0);
}

// Taps faster than a retrace each still move the cursor: three reach the menu's last row.
TEST_F(WindowTest, ThreeQuickTapsMoveTheCursorThreeRows) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  const std::vector<Picture> menu = HeadlessFrames("", kMenuFrame, kCycleFrames);
  std::string three_down;
  for (int i = 0; i < 3; ++i) three_down += std::to_string(kSetupKeysFrame + 6 * i) + ":Down ";
  const std::vector<Picture> last_row =
      HeadlessFrames(three_down, kSetupKeysFrame + 60, kCycleFrames);
  ASSERT_EQ(last_row.size(), size_t{kCycleFrames});
  ASSERT_FALSE(OneOf(last_row[0], menu)) << "the cursor did not move in the headless run";

  ASSERT_TRUE(LaunchWindow());
  ASSERT_TRUE(OneOf(ScreenshotShowing(menu, 30s), menu))
      << "the window never showed the headless run's main menu";
  x_.QuickTaps("Down", 3);
  EXPECT_TRUE(OneOf(ScreenshotShowing(last_row, 10s), last_row))
      << "three quick taps did not bring the cursor to the last row";
  x_.RequestClose(Window());
  EXPECT_EQ(x_.WaitForExit(10s), 0);
}

// Finds the first byte that is not silence.
size_t FirstSound(const std::vector<uint8_t>& bytes) {
  return static_cast<size_t>(
      std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0x80; }) -
      bytes.begin());
}

TEST_F(WindowTest, DiskAudioCarriesTheHeadlessSound) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  constexpr int kFrames = 70 * 6;
  ASSERT_EQ(
      RunProgram({VELDRIN_BINARY, "--headless", "--data", (dir_ / "data").string(), "--max-frames",
                  std::to_string(kFrames), "--wav", (dir_ / "headless.wav").string()}),
      3);
  std::vector<uint8_t> headless = ReadBytes(dir_ / "headless.wav");
  ASSERT_GT(headless.size(), 44u);
  headless.erase(headless.begin(), headless.begin() + 44);

  // A large buffer makes the disk driver's sleep-paced clock match the card's within a sample
  // or two per second, so nothing is dropped or repeated in these seconds.
  ASSERT_TRUE(LaunchWindow({"--audio-buffer", "200"}));
  std::this_thread::sleep_for(6s);
  x_.RequestClose(Window());
  ASSERT_EQ(x_.WaitForExit(10s), 0);
  const std::vector<uint8_t> played = ReadBytes(dir_ / "audio.raw");

  const size_t h = FirstSound(headless), p = FirstSound(played);
  ASSERT_LT(h, headless.size()) << "the headless run played only silence";
  ASSERT_LT(p, played.size()) << "the sound device received only silence";
  constexpr size_t kCompared = 45455 * 3 / 2;  // a second and a half of the song
  ASSERT_GE(headless.size() - h, kCompared);
  ASSERT_GE(played.size() - p, kCompared) << "the device received less than expected";
  EXPECT_TRUE(
      std::equal(headless.begin() + h, headless.begin() + h + kCompared, played.begin() + p))
      << "the device's bytes differ from the headless WAV's";
}

TEST_F(WindowTest, SurvivesResizingAndFullScreenToggles) {
  ASSERT_TRUE(LaunchWindow({"--window-size", "800x600"}));
  for (auto [w, h] : {std::pair{1000, 500}, {640, 480}, {1200, 1000}, {700, 900}}) {
    x_.Resize(Window(), w, h);
    std::this_thread::sleep_for(200ms);
  }
  x_.Chord("alt+Return");
  std::this_thread::sleep_for(500ms);
  x_.Chord("alt+Return");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(x_.running()) << "the window died";
  const std::optional<Picture> shot = WindowScreenshot();
  ASSERT_TRUE(shot) << "no screenshot after resizing";
  EXPECT_TRUE(shot->width == 320 || shot->width == 640);
  x_.RequestClose(Window());
  EXPECT_EQ(x_.WaitForExit(10s), 0);
}

TEST_F(WindowTest, AnExplanationShowsInTheTitleAndInABarAboveThePicture) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  // The intro sets up IRQ 5; the card raises IRQ 7.
  ASSERT_TRUE(LaunchWindow({"--sb", "220,7,1", "--window-size", "960x720"}));
  std::string title;
  for (auto end = std::chrono::steady_clock::now() + 30s;
       title.find("IRQ 5") == std::string::npos && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(100ms)) {
    title = x_.WindowName(Window());
  }
  EXPECT_NE(title.find("The program set up IRQ 5"), std::string::npos) << title;
  EXPECT_NE(title.find("--sb 220,5,1"), std::string::npos) << title;

  // The bar's dark grey runs across the top rows; the picture starts below it, its 4:3 shape
  // intact: 720 minus the bar high, as wide as 4:3 makes it, centred.
  std::this_thread::sleep_for(500ms);
  const std::optional<XvfbSession::Pixels> pixels = x_.WindowPixels(Window());
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, 960);
  constexpr uint32_t kBarGrey = 0x303030;
  int bar = 0;
  while (bar < pixels->height && pixels->rgb[static_cast<size_t>(bar) * pixels->width] == kBarGrey)
    ++bar;
  ASSERT_GE(bar, 16) << "no bar at the window's top";
  ASSERT_LE(bar, 720 / 3);
  const int picture_h = 720 - bar, picture_w = (picture_h * 4 + 1) / 3;
  const int left = (960 - picture_w) / 2;
  // Left of the picture the window is black; inside it, the menu's colours.
  const auto at = [&](int x, int y) { return pixels->rgb[static_cast<size_t>(y) * 960 + x]; };
  EXPECT_EQ(at(left - 2, bar + picture_h / 2), 0u);
  EXPECT_NE(at(left + picture_w / 2, bar + picture_h - 2), 0u);
  EXPECT_NE(at(left + picture_w / 2, bar + picture_h - 2), kBarGrey);
}

// The box of a picture's pixels that are not black: left, top, right, bottom (one past).
struct Box {
  int left, top, right, bottom;
};
template <typename Lit>
Box NonBlack(int width, int height, Lit lit) {
  Box box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!lit(x, y)) continue;
      box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

// Xvfb runs no window manager: Alt+Enter makes the window the display's size and the picture
// is laid out for it, and the next Alt+Enter brings back the window with the picture laid out
// for it again; --fullscreen starts at the display's size.
TEST_F(WindowTest, FullScreenWithoutAWindowManagerLaysThePictureOutForTheRealSizeAndBack) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  const std::vector<Picture> menu = HeadlessFrames("", kMenuFrame, kCycleFrames);
  ASSERT_TRUE(LaunchWindow({"--window-size", "800x600", "--quiet"}));
  const std::optional<Picture> shot = ScreenshotShowing(menu, 60s);
  ASSERT_TRUE(OneOf(shot, menu)) << "the window never showed the menu";
  const Box in_picture = NonBlack(shot->width, shot->height, [&](int x, int y) {
    const uint8_t* p = &shot->rgb[(static_cast<size_t>(y) * shot->width + x) * 3];
    return p[0] > 16 || p[1] > 16 || p[2] > 16;
  });
  ASSERT_LT(in_picture.left, in_picture.right) << "a black menu";

  struct Step {
    const char* chord;
    int width, height;  // the window's real size after it
  };
  for (const Step& step :
       {Step{"", 800, 600}, Step{"alt+Return", 1280, 1024}, Step{"alt+Return", 800, 600}}) {
    SCOPED_TRACE(std::to_string(step.width) + "x" + std::to_string(step.height));
    if (*step.chord) x_.Chord(step.chord);
    std::optional<XvfbSession::Pixels> pixels;
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms)) {
      pixels = x_.WindowPixels(Window());
      if (pixels && pixels->width == step.width && pixels->height == step.height) break;
    }
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->width, step.width);
    ASSERT_EQ(pixels->height, step.height);
    std::this_thread::sleep_for(500ms);  // the picture painted for the new size
    pixels = x_.WindowPixels(Window());
    ASSERT_TRUE(pixels && pixels->width == step.width);
    // The 4:3 picture as large as fits, centred; the menu's lit box where it maps to.
    const int w = std::min(step.width, step.height * 4 / 3), h = w * 3 / 4;
    const int x0 = (step.width - w) / 2, y0 = (step.height - h) / 2;
    const double sx = static_cast<double>(w) / shot->width,
                 sy = static_cast<double>(h) / shot->height;
    const Box shown = NonBlack(pixels->width, pixels->height, [&](int x, int y) {
      const uint32_t c = pixels->rgb[static_cast<size_t>(y) * pixels->width + x];
      return (c >> 16 & 0xFF) > 16 || (c >> 8 & 0xFF) > 16 || (c & 0xFF) > 16;
    });
    const double slack = std::max(sx, sy) + 2;
    EXPECT_NEAR(shown.left, x0 + in_picture.left * sx, slack);
    EXPECT_NEAR(shown.right, x0 + in_picture.right * sx, slack);
    EXPECT_NEAR(shown.top, y0 + in_picture.top * sy, slack);
    EXPECT_NEAR(shown.bottom, y0 + in_picture.bottom * sy, slack);
  }
  x_.RequestClose(Window());
  EXPECT_EQ(x_.WaitForExit(10s), 0);

  ASSERT_TRUE(LaunchWindow({"--fullscreen", "--quiet"}));
  std::optional<XvfbSession::Pixels> pixels;
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(100ms)) {
    pixels = x_.WindowPixels(Window());
    if (pixels && pixels->width == 1280 && pixels->height == 1024) break;
  }
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 1280);
  EXPECT_EQ(pixels->height, 1024);
}

TEST_F(WindowTest, CloseRequestFromTheWindowManagerEndsTheProcess) {
  ASSERT_TRUE(LaunchWindow());
  std::this_thread::sleep_for(1s);
  x_.RequestClose(Window());
  EXPECT_EQ(x_.WaitForExit(5s), 0);
}

// The launcher's exit status within timeout; one that has not ended by then is killed, so that
// the next launch of a loop of cases starts alone.
std::optional<int> ExitOrKill(XvfbSession& x, std::chrono::seconds timeout) {
  std::optional<int> status = x.WaitForExit(timeout);
  if (!status) {
    x.Signal(SIGKILL);
    x.WaitForExit(10s);
  }
  return status;
}

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST_F(WindowTest, StopSignalsEndTheWindowWithTheirStatusAndKeepTheOutputs) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const fs::path wav = dir_ / "run.wav", stats = dir_ / "stats.txt";
    fs::remove(wav, ec_);
    fs::remove(stats, ec_);
    ASSERT_TRUE(LaunchWindow({"--wav", wav.string(), "--window-stats", stats.string()}));
    std::this_thread::sleep_for(1500ms);
    x_.Signal(signal);
    EXPECT_EQ(ExitOrKill(x_, 10s), 128 + signal);
    // Finished files, not those of a process the signal killed: the header counts the bytes.
    const std::vector<uint8_t> bytes = ReadBytes(wav);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(Le32(bytes, 40) + 44 + (Le32(bytes, 40) & 1), bytes.size());
    std::ifstream in(stats);
    std::string first;
    std::getline(in, first);
    EXPECT_TRUE(first.starts_with("retraces ")) << first;
  }
}

// Every ending of the window leaves the recording complete under its own name, and nothing else.
TEST_F(WindowTest, EveryEndingWritesTheKeyRecording) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  const std::function<void()> stops[] = {
      [&] { x_.Chord("ctrl+F9"); },
      [&] { x_.RequestClose(Window()); },
      [&] { x_.Signal(SIGINT); },
      [&] { x_.Signal(SIGTERM); },
  };
  const int statuses[] = {0, 0, 130, 143};
  const fs::path out = dir_ / "keys";
  for (size_t i = 0; i < std::size(stops); ++i) {
    SCOPED_TRACE(i);
    fs::remove_all(out, ec_);
    fs::create_directories(out);
    ASSERT_TRUE(LaunchWindow({"--record-keys", (out / "session.keys").string()}));
    std::this_thread::sleep_for(1500ms);
    x_.Press("space");
    std::this_thread::sleep_for(300ms);
    stops[i]();
    EXPECT_EQ(ExitOrKill(x_, 10s), statuses[i]);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out, ec_)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"session.keys"});
    std::ifstream in(out / "session.keys");
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(script.find(":Space+\n"), std::string::npos) << script;
    EXPECT_NE(script.find(":Space-\n"), std::string::npos) << script;
  }
}

// Waits until file exists (a --screenshot the run has reached) or timeout has passed.
bool AppearsWithin(const fs::path& file, std::chrono::seconds timeout) {
  for (auto end = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms)) {
    if (fs::exists(file)) return true;
  }
  return false;
}

// A session played in the window and recorded, replayed headless on a fresh copy of the data:
// the same screens at the same retraces, the same sound and console, byte for byte. The keys
// go into the set-up screen and out, then end the intro from the menu, so the replay ends by
// itself where the session did.
TEST_F(WindowTest, ARecordedSessionReplaysHeadlessToTheSameFramesSoundAndConsole) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  std::vector<int> frames;
  for (int f = kMenuFrame + 50; f <= kMenuFrame + 1000; f += 50) frames.push_back(f);
  const auto run_args = [&](const std::string& run) {
    fs::create_directories(dir_ / run);
    std::vector<std::string> args{"--wav",        (dir_ / run / "run.wav").string(),
                                  "--console",    (dir_ / run / "console.bin").string(),
                                  "--screenshot", "end:" + (dir_ / run / "end.png").string()};
    for (int f : frames) {
      args.push_back("--screenshot");
      args.push_back(std::to_string(f) + ":" +
                     (dir_ / run / (std::to_string(f) + ".png")).string());
    }
    return args;
  };
  const fs::path keys = dir_ / "session.keys";
  std::vector<std::string> window_args = run_args("window");
  window_args.insert(window_args.end(), {"--record-keys", keys.string()});
  ASSERT_TRUE(LaunchWindow(window_args));
  // Keys once the menu is up, at a person's pace; the end once every screenshot is taken.
  ASSERT_TRUE(AppearsWithin(dir_ / "window" / (std::to_string(frames[0]) + ".png"), 60s));
  for (const char* key : {"Down", "Return", "Down", "Down", "Escape"}) {
    x_.Press(key);
    std::this_thread::sleep_for(400ms);
  }
  ASSERT_TRUE(AppearsWithin(dir_ / "window" / (std::to_string(frames.back()) + ".png"), 60s));
  x_.Press("Escape");  // "exit" on the menu
  for (int i = 0; i < 100 && x_.WindowName(Window()).find("press a key") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(100ms);
  }
  x_.Press("Return");  // closes the window once the intro has ended
  ASSERT_EQ(ExitOrKill(x_, 20s), 0);

  std::ifstream in(keys);
  const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(script.starts_with("# ")) << script;
  for (const char* item : {":Down+", ":Down-", ":Enter+", ":Esc+", ":Esc-"}) {
    EXPECT_NE(script.find(item), std::string::npos) << item << " not in\n" << script;
  }

  // The session may have saved its settings: the replay starts from the data as it was.
  fs::remove_all(dir_ / "data");
  fs::create_directories(dir_ / "data");
  for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR, ec_)) {
    fs::copy(entry.path(), dir_ / "data" / entry.path().filename(), ec_);
  }
  std::vector<std::string> replay_args{VELDRIN_BINARY,           "--headless", "--data",
                                       (dir_ / "data").string(), "--keys",     "@" + keys.string()};
  const std::vector<std::string> outputs = run_args("replay");
  replay_args.insert(replay_args.end(), outputs.begin(), outputs.end());
  ASSERT_EQ(RunProgram(replay_args), 0);
  std::vector<std::string> compared{"run.wav", "console.bin", "end.png"};
  for (int f : frames) compared.push_back(std::to_string(f) + ".png");
  for (const std::string& file : compared) {
    const std::vector<uint8_t> played = ReadBytes(dir_ / "window" / file);
    EXPECT_FALSE(played.empty()) << file;
    EXPECT_TRUE(played == ReadBytes(dir_ / "replay" / file)) << file << " differs";
  }
}

TEST_F(WindowTest, QuitCloseAndSignalsEndALongDosService) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  // A menu picture of a gigabyte (sparse, so it costs no disk), which the intro reads for many
  // minutes without a retrace.
  fs::resize_file(dir_ / "data" / "SMENU.PCX", 1ull << 30);
  const std::function<void()> stops[] = {
      [&] { x_.Chord("ctrl+F9"); },
      [&] { x_.RequestClose(Window()); },
      [&] { x_.Signal(SIGINT); },
  };
  const int statuses[] = {0, 0, 130};
  for (size_t i = 0; i < std::size(stops); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(LaunchWindow());
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(x_.running());
    stops[i]();
    EXPECT_EQ(ExitOrKill(x_, 10s), statuses[i]);
  }
}

TEST_F(WindowTest, StatsThatCannotBeWrittenMakeTheStatusOne) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(LaunchWindow({"--window-stats", "/dev/full"}));
  std::this_thread::sleep_for(1s);
  x_.RequestClose(Window());
  EXPECT_EQ(ExitOrKill(x_, 10s), 1);
}

// The stats file is made in the folder held since the start and renamed into place: a link put
// at its name during the run is replaced (its target left alone), or, where it leads to a data
// file, left as it is with the status 1.
TEST_F(WindowTest, ALinkPutAtTheStatsFileDuringTheRunRedirectsNothing) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  const fs::path stats = dir_ / "stats.txt", outside = dir_ / "outside.txt";
  const fs::path settings = dir_ / "data" / "VELDRIN.CFG";
  const std::vector<uint8_t> settings_before = ReadBytes(settings);
  const struct {
    fs::path target;
    int status;
  } cases[] = {{outside, 0}, {settings, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::ofstream(outside) << "not the stats";
    fs::remove(stats, ec_);
    ASSERT_TRUE(LaunchWindow({"--window-stats", stats.string()}));
    fs::create_symlink(c.target, stats);
    x_.RequestClose(Window());
    EXPECT_EQ(ExitOrKill(x_, 10s), c.status);
    std::ifstream in(outside);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not the stats");
    EXPECT_EQ(ReadBytes(settings), settings_before);
    EXPECT_EQ(fs::is_symlink(stats), c.status != 0);
    if (c.status == 0) {
      std::ifstream written(stats);
      std::getline(written, line);
      EXPECT_TRUE(line.starts_with("retraces ")) << line;
    }
  }
}

TEST_F(WindowTest, WithoutADisplayTheWindowSaysSoInOneLineAndExitsOne) {
  // DISPLAY unset, and a display nothing answers at.
  for (const char* display : {"-u DISPLAY", "DISPLAY=:4077"}) {
    SCOPED_TRACE(display);
    const fs::path err = dir_ / "err.txt";
    const std::string command = std::string("exec env -u WAYLAND_DISPLAY ") + display +
                                " XDG_RUNTIME_DIR=" + dir_.string() +
                                " " VELDRIN_BINARY " --data " + (dir_ / "data").string() +
                                " --max-frames 100 2>" + err.string();
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", command}), 1);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    EXPECT_TRUE(lines.starts_with("veldrin: no display: ")) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  }
}

TEST_F(WindowTest, AtATerminalOneLineSaysHowToEndTheIntroButNotWithQuietOrAFile) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  const std::string hint = "veldrin: the intro is in its window; Esc on the menu ends it";
  const struct {
    const char* args;
    bool terminal;  // standard error on a terminal (script's), else on a file
    bool says;
  } cases[] = {{"", true, true}, {"--quiet", true, false}, {"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args) + (c.terminal ? " at a terminal" : " into a file"));
    const fs::path out = dir_ / "out.txt";
    const std::string run = "env DISPLAY=" + x_.display() + " SDL_AUDIODRIVER=dummy " +
                            VELDRIN_BINARY " --data " + (dir_ / "data").string() +
                            " --max-frames 70 " + c.args;
    const std::string command =
        c.terminal ? "exec script -qefc '" + run + "' /dev/null >" + out.string() + " 2>&1"
                   : "exec " + run + " >" + out.string() + " 2>&1";
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", command}), 3);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_EQ(text.str().find(hint) != std::string::npos, c.says) << text.str();
  }
}

// Ctrl+F7 records from the moment it is pressed; quitting while it records finishes the video:
// its sound, the card playing all along, lasts as long as its picture and is the card's from
// its first sample.
TEST_F(WindowTest, AVideoStartedWithCtrlF7IsFinishedByQuittingWithItsSoundInStep) {
  if (!have_data_) GTEST_SKIP() << kNoData;
  ASSERT_TRUE(LaunchWindow({"--video-preset", "archive"}));
  std::this_thread::sleep_for(2000ms);
  x_.Chord("ctrl+F7");
  std::this_thread::sleep_for(2000ms);
  x_.Chord("ctrl+F9");
  EXPECT_EQ(ExitOrKill(x_, 10s), 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "capture", ec_)) {
    names.push_back(e.path().filename());
  }
  ASSERT_EQ(names, std::vector<std::string>{"video0001.mkv"});
  const std::string video = (dir_ / "capture" / "video0001.mkv").string();
  const std::string track = (dir_ / "track.u8").string(), frames = (dir_ / "frames.txt").string();
  ASSERT_EQ(RunProgram({"/bin/sh", "-c",
                        "ffmpeg -v error -i '" + video + "' -map 0:a -f u8 '" + track +
                            "' && ffprobe -v error -count_frames -select_streams v -show_entries "
                            "stream=nb_read_frames -of csv=p=0 '" +
                            video + "' >'" + frames + "'"}),
            0);
  const std::vector<uint8_t> sound = ReadBytes(track);
  std::ifstream in(frames);
  double picture_frames = 0;
  in >> picture_frames;
  EXPECT_GT(picture_frames, 70);
  const double frame_samples = 14'268'322e-9 * 45455;
  EXPECT_NEAR(static_cast<double>(sound.size()), picture_frames * frame_samples, frame_samples);
  // The card plays the menu's song from the first retrace recorded on.
  ASSERT_GT(sound.size(), 100u);
  EXPECT_TRUE(std::any_of(sound.begin(), sound.begin() + 100, [](uint8_t s) { return s != 0x80; }));
}

}  // namespace
}  // namespace window_test

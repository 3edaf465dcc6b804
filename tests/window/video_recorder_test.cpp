#include "host/video_recorder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/png_reader.h"

// POSIX leaves this declaration to the program; it hands the child this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRateHz = 45455;
constexpr int64_t kFrameNs = pc::Vga::kFrameNs;

// Bare names of the direct entries; as a set they compare equal whatever order the directory lists
// them in.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a shell command printed, or nothing when it failed.
std::optional<std::string> Output(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

// ffprobe's answer for entries of the streams of video, one "key=value" line each.
std::string Probe(const fs::path& video, const std::string& entries) {
  return Output("ffprobe -v error -show_entries stream=" + entries + " -of default=nw=1 '" +
                video.string() + "'")
      .value_or("(ffprobe failed)");
}

// The sound track of video as 8-bit unsigned samples.
std::string Track(const fs::path& video, uint32_t rate_hz = kRateHz) {
  return Output("ffmpeg -v error -i '" + video.string() + "' -map 0:a -ar " +
                std::to_string(rate_hz) + " -f u8 -")
      .value_or("");
}

pc::Frame Graphics(uint8_t index) {
  pc::Frame frame;
  frame.mode = 0x13;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, index);
  return frame;
}

// A folder of the test's own, removed at the end.
class VideoRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (host::FindFfmpeg().empty()) GTEST_SKIP() << "no ffmpeg";
    dir_ = fs::temp_directory_path() /
           ("veldrin-video-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Records frames retraces of one frame, the card playing bytes at rate_hz from retrace
  // sound_from on.
  bool Record(const fs::path& video, host::VideoPreset preset, int frames, uint32_t rate_hz,
              int sound_from, std::string& error) {
    host::VideoRecorder recorder;
    const std::optional<host::OutputPlace> place = host::OutputPlace::Hold(video, error);
    if (!place || !recorder.Start(*place, {preset, false, kRateHz}, error)) return false;
    const int64_t period_ns = 1'000'000'000 / rate_hz;
    int64_t played_until_ns = 0;
    for (int i = 1; i <= frames; ++i) {
      const int64_t at_ns = i * kFrameNs;
      if (i > sound_from) {
        // What the card played since the last retrace, one period apart.
        if (played_until_ns == 0) played_until_ns = at_ns - kFrameNs;
        std::vector<uint8_t> bytes;
        for (; played_until_ns + period_ns <= at_ns; played_until_ns += period_ns) {
          bytes.push_back(static_cast<uint8_t>(0xC0 + bytes.size() % 16));
        }
        recorder.AddSound(bytes, period_ns, played_until_ns);
      }
      pc::Frame frame = Graphics(static_cast<uint8_t>(i));
      frame.number = static_cast<uint64_t>(i);
      recorder.AddFrame(frame, at_ns);
    }
    return recorder.Stop(error);
  }

  fs::path dir_;
};

// The recording writes only its video: files with names like its own temporary files' are left
// alone, while what killed recordings to the same name left (unlocked files under its
// temporary names, and the folders an earlier version worked in) is removed.
TEST_F(VideoRecorderTest, OnlyItsVideoIsWrittenAndLeftoversOfKilledRecordingsGo) {
  for (const char* name : {"run.mkv.picture.mkv", "run.mkv.sound.wav", ".run.mkv.part-x",
                           ".other.mkv.part-0123456789abcdef"}) {
    std::ofstream(dir_ / name) << "keep " << name;
  }
  const std::set<std::string> kept = Names(dir_);
  std::ofstream(dir_ / ".run.mkv.part-0123456789abcdef") << "left by a killed recording";
  fs::create_directories(dir_ / ".run.mkv.part-1111111111111111");
  for (const char* name : {"picture.mkv", "sound.wav", "run.mkv"}) {
    std::ofstream(dir_ / ".run.mkv.part-1111111111111111" / name) << "old";
  }
  // One still being written: its encoder holds it locked.
  const fs::path live = dir_ / ".run.mkv.part-abcdefabcdefabcd";
  std::ofstream(live) << "being written";
  const int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  std::string error;
  ASSERT_TRUE(Record(dir_ / "run.mkv", host::VideoPreset::kArchive, 20, kRateHz, 0, error))
      << error;
  close(held);
  std::set<std::string> after = Names(dir_);
  EXPECT_EQ(after.erase("run.mkv"), 1u);
  EXPECT_EQ(after.erase(live.filename()), 1u);
  EXPECT_EQ(after, kept);
  for (const std::string& name : kept) EXPECT_EQ(Slurp(dir_ / name), "keep " + name);
}

// The recorder's file is under a temporary name until it is complete, so a link planted at the
// video's name while it records is never written through; one that leads into the data folder
// fails the video and stays as it is.
TEST_F(VideoRecorderTest, ALinkPlantedAtTheVideoWhileItRecordsIsNeverWrittenThrough) {
  fs::create_directories(dir_ / "data");
  fs::create_directories(dir_ / "out");
  std::ofstream(dir_ / "data" / "VELDRIN.CFG") << "settings";
  std::ofstream(dir_ / "elsewhere.txt") << "kept";
  const auto data = std::make_shared<const pc::UniqueFd>(
      open((dir_ / "data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const char* target : {"data/VELDRIN.CFG", "elsewhere.txt"}) {
    SCOPED_TRACE(target);
    std::string error;
    std::optional<host::OutputPlace> place =
        host::OutputPlace::Hold(dir_ / "out" / "run.mp4", error);
    ASSERT_TRUE(place) << error;
    place->Guard(data);
    host::VideoRecorder recorder;
    ASSERT_TRUE(recorder.Start(*place, {host::VideoPreset::kShare, false, kRateHz}, error))
        << error;
    for (int i = 1; i <= 10; ++i) {
      pc::Frame frame = Graphics(1);
      frame.number = static_cast<uint64_t>(i);
      recorder.AddFrame(frame, i * kFrameNs);
    }
    fs::create_symlink(dir_ / target, dir_ / "out" / "run.mp4");
    const bool into_data = target == std::string("data/VELDRIN.CFG");
    EXPECT_EQ(recorder.Stop(error), !into_data) << error;
    EXPECT_EQ(fs::is_symlink(dir_ / "out" / "run.mp4"), into_data);
    EXPECT_EQ(Names(dir_ / "out"), std::set<std::string>{"run.mp4"});
    fs::remove(dir_ / "out" / "run.mp4");
  }
  EXPECT_EQ(Slurp(dir_ / "data" / "VELDRIN.CFG") + Slurp(dir_ / "elsewhere.txt"), "settingskept");
}

// Two seconds of picture, the card silent for the first: the sound lasts as long as the
// picture and starts where the card did, at whatever rate it played.
TEST_F(VideoRecorderTest, ItsSoundStartsWhereTheCardDidAndLastsAsLongAsThePicture) {
  struct Case {
    host::VideoPreset preset;
    const char* name;
    uint32_t card_hz;
  };
  for (const Case& c : {Case{host::VideoPreset::kArchive, "a.mkv", 45455},
                        Case{host::VideoPreset::kArchive, "b.mkv", 22222},
                        Case{host::VideoPreset::kShare, "c.mp4", 45455}}) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(Record(dir_ / c.name, c.preset, 140, c.card_hz, 70, error)) << error;
    const std::string track = Track(dir_ / c.name);
    const double frame_s = kFrameNs / 1e9;
    EXPECT_NEAR(static_cast<double>(track.size()) / kRateHz, 140 * frame_s, frame_s);
    const size_t first = track.find_first_not_of('\x80');
    ASSERT_NE(first, std::string::npos);
    // The card's first byte a period after retrace 70, 69 retraces after the first frame; the
    // share copy's lossy sound smears an edge over a few milliseconds.
    const double tolerance_s = c.preset == host::VideoPreset::kArchive ? 1.0 / kRateHz : 0.005;
    EXPECT_NEAR(static_cast<double>(first) / kRateHz, 69 * frame_s + 1.0 / c.card_hz, tolerance_s);
  }
}

// Runs the launcher headless with args (and the built data files in a folder of its own) to
// its end.
int RunLauncher(const fs::path& dir, std::vector<std::string> args) {
  fs::create_directories(dir / "data");
  for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR)) {
    fs::copy(entry.path(), dir / "data" / entry.path().filename(),
             fs::copy_options::overwrite_existing);
  }
  std::string command =
      std::string(VELDRIN_BINARY) + " --headless --data '" + (dir / "data").string() + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  const int status = std::system((command + " >/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The archive's frame F is the picture of --screenshot F: its indices (the graphics mode's
// doubled) and its palette exactly.
TEST_F(VideoRecorderTest, AnArchiveFrameIsItsScreenshotPixelForPixel) {
  const fs::path video = dir_ / "run.mkv";
  ASSERT_EQ(RunLauncher(dir_, {"--max-frames", "700", "--video-preset", "archive", "--video",
                               video.string(), "--screenshot", "2:" + (dir_ / "2.png").string(),
                               "--screenshot", "650:" + (dir_ / "650.png").string()}),
            3);
  for (const int f : {2, 650}) {
    SCOPED_TRACE(f);
    const IndexedPng png = ReadIndexedPng((dir_ / (std::to_string(f) + ".png")).string());
    ASSERT_TRUE(png.ok);
    // Frame F is the video's F-th, from retrace 1; a frame decodes to its indices, then its
    // palette as 0xAARRGGBB words.
    const std::optional<std::string> decoded =
        Output("ffmpeg -v error -i '" + video.string() + "' -vf 'select=eq(n\\," +
               std::to_string(f - 1) + ")' -frames:v 1 -f rawvideo -pix_fmt pal8 -");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 640u * 400 + 1024);
    const int across = 640 / png.width, down = 400 / png.height;
    size_t differ = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        differ += static_cast<uint8_t>((*decoded)[static_cast<size_t>(y) * 640 + x]) !=
                  png.pixels[static_cast<size_t>(y / down) * png.width + x / across];
      }
    }
    EXPECT_EQ(differ, 0u);
    ASSERT_EQ(png.palette.size(), 256u);
    for (size_t i = 0; i < 256; ++i) {
      const char* word = decoded->data() + 640 * 400 + i * 4;
      EXPECT_EQ(static_cast<uint8_t>(word[2]), png.palette[i].red) << i;
      EXPECT_EQ(static_cast<uint8_t>(word[1]), png.palette[i].green) << i;
      EXPECT_EQ(static_cast<uint8_t>(word[0]), png.palette[i].blue) << i;
    }
  }
}

// The WAV's bytes: the data chunk of the launcher's file.
std::string WavBytes(const fs::path& file) {
  const std::string wav = Slurp(file);
  const size_t data = wav.find("data");
  return data == std::string::npos ? "" : wav.substr(data + 8);
}

// The intro's card starts a second in; the set-up screen turns the sound off at retrace 830
// and on again at 1220. The video's sound is every byte the card played (the WAV) at its time:
// silence where the card played nothing, and as long as the picture.
TEST_F(VideoRecorderTest, TheSoundOfTheIntroIsAtItsTimeWithSilenceWhereTheCardPlayedNothing) {
  const fs::path video = dir_ / "run.mkv", wav = dir_ / "run.wav";
  ASSERT_EQ(RunLauncher(dir_, {"--max-frames", "1800", "--video-preset", "archive", "--video",
                               video.string(), "--wav", wav.string(), "--keys",
                               "700:Down 720:Enter 760:Enter 780:Down 790:Down 800:Down 810:Down "
                               "830:Enter 1100:Up 1110:Up 1120:Up 1130:Up 1150:Enter 1170:Down "
                               "1180:Down 1190:Down 1200:Down 1220:Enter"}),
            3);
  const std::string track = Track(video), played = WavBytes(wav);
  const double frame_samples = kFrameNs * 1e-9 * kRateHz;
  EXPECT_NEAR(static_cast<double>(track.size()), 1800 * frame_samples, frame_samples);
  // The track is the played bytes in order, a byte now and then held for a second sample, with
  // the card's silence put in where it played nothing.
  size_t next = 0, held = 0, silence = 0;
  bool matched = false;
  for (size_t i = 0; i < track.size(); ++i) {
    if (next < played.size() && track[i] == played[next]) {
      ++next;
      matched = true;
    } else if (matched && track[i] == played[next - 1]) {
      ++held;
      matched = false;
    } else {
      ASSERT_EQ(track[i], '\x80') << "sample " << i << " is neither played nor silence";
      ++silence;
      matched = false;
    }
  }
  EXPECT_EQ(next, played.size());
  EXPECT_LT(held, played.size() / 50000 + 4);
  // Where the silence is: before the card starts (about a second in), and from the set-up's
  // accept with sound off to the one with sound on, the card's playing after.
  const auto sound = [&](double from_frame, double to_frame) {
    return track.substr(static_cast<size_t>(from_frame * frame_samples),
                        static_cast<size_t>((to_frame - from_frame) * frame_samples));
  };
  const size_t first = track.find_first_not_of('\x80');
  EXPECT_GT(first / frame_samples, 40);
  EXPECT_LT(first / frame_samples, 100);
  EXPECT_NE(sound(780, 829).find_first_not_of('\x80'), std::string::npos);
  EXPECT_EQ(sound(835, 1215).find_first_not_of('\x80'), std::string::npos);
  EXPECT_NE(sound(1235, 1300).find_first_not_of('\x80'), std::string::npos);
  EXPECT_GT(silence / frame_samples, 1215 - 835 + 40);
}

// The share copy: 1280x800, each graphics pixel 4x4 and each text pixel 2x2, shown at 4:3; at
// 60 frames a second mixed, or each retrace as it is with --raw-frames.
TEST_F(VideoRecorderTest, TheShareCopyIsScaledByWholeEvenFactorsAndShownAt43) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw);
    const fs::path video = dir_ / (raw ? "raw.mp4" : "mixed.mp4");
    std::vector<std::string> args = {"--max-frames", "700", "--video", video.string()};
    if (raw) args.push_back("--raw-frames");
    ASSERT_EQ(RunLauncher(dir_, args), 3);
    EXPECT_EQ(Probe(video, "codec_name,width,height,pix_fmt,sample_aspect_ratio"),
              "codec_name=h264\nwidth=1280\nheight=800\nsample_aspect_ratio=5:6\n"
              "pix_fmt=yuv420p\ncodec_name=opus\n");
    // 700 retraces of 14.268 ms: 9.988 seconds.
    EXPECT_EQ(Probe(video, "nb_read_frames -count_frames -select_streams v"),
              raw ? "nb_read_frames=700\n" : "nb_read_frames=600\n");
  }
  // The menu's picture: in each 4x4 block of a graphics pixel the colour is one (to within
  // the encoder's rounding), while neighbouring blocks differ where the picture does.
  const std::optional<std::string> frame =
      Output("ffmpeg -v error -i '" + (dir_ / "raw.mp4").string() +
             "' -vf 'select=eq(n\\,649)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 1280u * 800 * 3);
  const auto at = [&](int x, int y, int c) {
    return static_cast<int>(
        static_cast<uint8_t>((*frame)[(static_cast<size_t>(y) * 1280 + x) * 3 + c]));
  };
  size_t blocks = 0, uneven = 0, edges = 0;
  for (int by = 0; by < 200; by += 3) {
    for (int bx = 0; bx < 319; bx += 3) {
      ++blocks;
      int spread = 0;
      for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (int y = by * 4; y < by * 4 + 4; ++y) {
          for (int x = bx * 4; x < bx * 4 + 4; ++x) {
            low = std::min(low, at(x, y, c));
            high = std::max(high, at(x, y, c));
          }
        }
        spread = std::max(spread, high - low);
      }
      uneven += spread > 24;
      edges += std::abs(at(bx * 4 + 3, by * 4, 1) - at(bx * 4 + 4, by * 4, 1)) > 24;
    }
  }
  EXPECT_LT(uneven * 20, blocks);  // all but a few blocks, at the picture's sharpest edges
  EXPECT_GT(edges, 0u);
}

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The status of pid once it has ended, within a minute; -1 (and killed) if it has not.
int Reap(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Whether the encoders of every recording into dir are done, within seconds: none holds the
// file it writes under a temporary name locked.
bool EncoderDone(const fs::path& dir) {
  for (int i = 0; i < 100; ++i) {
    bool done = true;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.path().filename().string().starts_with(".")) continue;
      const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
      done = done && fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (fd >= 0) close(fd);
    }
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Whether video plays from start to end, within seconds (an encoder that outlived the run may
// still be finishing it).
bool Plays(const fs::path& video, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (Output("ffmpeg -v error -xerror -i '" + video.string() + "' -f null - 2>&1") ==
        std::string()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A stop at any moment of a long run (a signal, a second one while the video is finished, or
// the process killed outright) leaves a video that plays, and, once its encoder is done, no
// other file beside it (what a killed run left is gone with the next recording's start).
TEST_F(VideoRecorderTest, AStopAtAnyMomentLeavesAVideoThatPlaysAndNothingElse) {
  fs::create_directories(dir_ / "data");
  for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR)) {
    fs::copy(entry.path(), dir_ / "data" / entry.path().filename());
  }
  std::mt19937 random(std::random_device{}());
  struct Case {
    const char* name;
    const char* video;
    std::vector<int> signals;
  };
  for (const Case& c :
       {Case{"SIGTERM", "run.mp4", {SIGTERM}}, Case{"SIGINT", "run.mkv", {SIGINT}},
        Case{"twice", "run.mp4", {SIGTERM, SIGTERM}}, Case{"SIGKILL", "run.mkv", {SIGKILL}}}) {
    const int wait_ms = std::uniform_int_distribution<int>(300, 2500)(random);
    SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(wait_ms) + " ms");
    const fs::path video = dir_ / c.video;
    std::vector<std::string> args = {VELDRIN_BINARY,           "--headless", "--data",
                                     (dir_ / "data").string(), "--video",    video.string()};
    if (video.extension() == ".mkv") {
      args.push_back("--video-preset");
      args.push_back("archive");
    }
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    const auto signalled = std::chrono::steady_clock::now();
    for (const int signal : c.signals) kill(pid, signal);
    const int status = Reap(pid);
    ASSERT_NE(status, -1);
    if (c.signals[0] == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(status));
      // Its encoder finishes the file under its temporary name; the next recording removes it.
      ASSERT_TRUE(EncoderDone(dir_));
      std::string error;
      ASSERT_TRUE(Record(video, host::VideoPreset::kArchive, 10, kRateHz, 0, error)) << error;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 128 + c.signals[0]);
      if (c.signals.size() == 1) {
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
      }
    }
    EXPECT_TRUE(Plays(video, 10));
    EXPECT_EQ(Probe(video, "codec_type"), "codec_type=video\ncodec_type=audio\n");
    std::set<std::string> names = Names(dir_);
    names.erase("data");
    EXPECT_EQ(names, std::set<std::string>{c.video});
    fs::remove(video);
  }
}

// A headless video at a terminal shows its progress once the run has taken a few seconds, on
// one line brought up to date; with --quiet, or with stderr not a terminal, nothing.
TEST_F(VideoRecorderTest, AHeadlessVideoAtATerminalShowsItsProgressUnlessQuiet) {
  if (!Output("command -v script")) GTEST_SKIP() << "no script (util-linux) for a terminal";
  fs::create_directories(dir_ / "data");
  for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR)) {
    fs::copy(entry.path(), dir_ / "data" / entry.path().filename());
  }
  // 5,200 retraces of the share copy: several seconds on any machine.
  const std::string run = std::string(VELDRIN_BINARY) + " --headless --data '" +
                          (dir_ / "data").string() + "' --max-frames 5200 --video '" +
                          (dir_ / "run.mp4").string() + "'";
  const std::optional<std::string> shown =
      Output("script -qec \"" + run + " >/dev/null\" /dev/null || true");
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->find("\rveldrin: video: "), std::string::npos) << *shown;
  EXPECT_NE(shown->find(" frames, 1:1"), std::string::npos) << *shown;  // 74.2 s at the end
  EXPECT_NE(shown->find(" times real time"), std::string::npos) << *shown;
  EXPECT_EQ(Output("script -qec \"" + run + " --quiet >/dev/null\" /dev/null || true"), "");
  EXPECT_EQ(Output(run + " 2>&1 >/dev/null || true"), "");
}

}  // namespace

#include "host/window/video_recorder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

TEST(VideoRecorderTest, ItsTemporaryFilesHaveNamesOfTheirOwnAndNothingElseIsTouched) {
  if (window::FindFfmpeg().empty()) GTEST_SKIP() << "no ffmpeg";
  const fs::path dir = fs::temp_directory_path() / ("veldrin-video-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Files with the names a recorder might have picked for its picture and its sound.
  for (const char* name : {"run.mp4.picture.mkv", "run.mp4.sound.wav", "run.mp4.wav"}) {
    std::ofstream(dir / name) << "keep " << name;
  }
  const std::set<std::string> before = Names(dir);

  window::VideoRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(*host::OutputPlace::Hold(dir / "run.mp4", error), 45455, error))
      << error;
  pc::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, 1);
  const std::vector<uint8_t> sound(650, 0x80);  // about one frame's worth at 45,455 Hz
  for (int i = 0; i < 70; ++i) {
    recorder.AddFrame(frame);
    recorder.AddSound(sound, 45455);
  }
  ASSERT_TRUE(recorder.Stop(error)) << error;

  std::set<std::string> after = Names(dir);
  ASSERT_EQ(after.erase("run.mp4"), 1u);
  EXPECT_EQ(after, before);
  for (const char* name : {"run.mp4.picture.mkv", "run.mp4.sound.wav", "run.mp4.wav"}) {
    std::ifstream in(dir / name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string("keep ") + name);
  }
  EXPECT_GT(fs::file_size(dir / "run.mp4"), 0u);
  fs::remove_all(dir);
}

// The recorder's files are in a folder of its own, never at the video's name, so a link planted
// there while it records is never written through; one that leads into the data folder fails
// the video and stays as it is.
TEST(VideoRecorderTest, ALinkPlantedAtTheVideoWhileItRecordsIsNeverWrittenThrough) {
  if (window::FindFfmpeg().empty()) GTEST_SKIP() << "no ffmpeg";
  const fs::path dir = fs::temp_directory_path() / ("veldrin-planted-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "out");
  std::ofstream(dir / "data" / "VELDRIN.CFG") << "settings";
  std::ofstream(dir / "elsewhere.txt") << "kept";
  const auto data = std::make_shared<const pc::UniqueFd>(
      open((dir / "data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  pc::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, 1);
  for (const char* target : {"data/VELDRIN.CFG", "elsewhere.txt"}) {
    SCOPED_TRACE(target);
    std::string error;
    std::optional<host::OutputPlace> place =
        host::OutputPlace::Hold(dir / "out" / "run.mp4", error);
    ASSERT_TRUE(place) << error;
    place->Guard(data);
    window::VideoRecorder recorder;
    ASSERT_TRUE(recorder.Start(*place, 45455, error)) << error;
    for (int i = 0; i < 10; ++i) recorder.AddFrame(frame);
    fs::create_symlink(dir / target, dir / "out" / "run.mp4");
    const bool into_data = target == std::string("data/VELDRIN.CFG");
    EXPECT_EQ(recorder.Stop(error), !into_data) << error;
    EXPECT_EQ(fs::is_symlink(dir / "out" / "run.mp4"), into_data);
    EXPECT_EQ(Names(dir / "out"), std::set<std::string>{"run.mp4"});
    fs::remove(dir / "out" / "run.mp4");
  }
  std::ifstream settings(dir / "data" / "VELDRIN.CFG"), kept(dir / "elsewhere.txt");
  std::stringstream text;
  text << settings.rdbuf() << kept.rdbuf();
  EXPECT_EQ(text.str(), "settingskept");
  fs::remove_all(dir);
}

// The sound of a video lasts as long as its picture, at whatever rate the card played.
TEST(VideoRecorderTest, ItsSoundKeepsTimeWithThePictureAtTheCardsRate) {
  if (window::FindFfmpeg().empty()) GTEST_SKIP() << "no ffmpeg";
  const fs::path dir = fs::temp_directory_path() / ("veldrin-rate-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  pc::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, 1);
  for (const uint32_t rate_hz : {45455u, 22222u}) {
    SCOPED_TRACE(rate_hz);
    const fs::path video = dir / ("run-" + std::to_string(rate_hz) + ".mp4");
    window::VideoRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Start(*host::OutputPlace::Hold(video, error), 45455, error)) << error;
    // Two seconds: 140 frames, and the bytes the card plays meanwhile at rate_hz.
    const std::vector<uint8_t> sound(rate_hz / 70, 0xC0);
    for (int i = 0; i < 140; ++i) {
      recorder.AddFrame(frame);
      recorder.AddSound(sound, rate_hz);
    }
    ASSERT_TRUE(recorder.Stop(error)) << error;
    const std::string probe = (dir / "probe.txt").string();
    ASSERT_EQ(std::system(("ffprobe -v error -select_streams a -show_entries stream=duration "
                           "-of csv=p=0 " +
                           video.string() + " >" + probe)
                              .c_str()),
              0);
    std::ifstream in(probe);
    double seconds = 0;
    in >> seconds;
    EXPECT_NEAR(seconds, 2.0, 0.05);
  }
  fs::remove_all(dir);
}

TEST(VideoRecorderTest, ASignalFinishesTheVideoOfAHeadlessRun) {
  if (window::FindFfmpeg().empty()) GTEST_SKIP() << "no ffmpeg";
  const fs::path dir = fs::temp_directory_path() / ("veldrin-video-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  for (const auto& entry : fs::directory_iterator(VELDRIN_DATA_DIR)) {
    fs::copy(entry.path(), dir / "data" / entry.path().filename());
  }
  const std::string video = (dir / "run.mp4").string(), data = (dir / "data").string();
  std::vector<char*> argv;
  std::vector<std::string> args = {VELDRIN_BINARY, "--headless", "--data", data, "--video", video};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGINT);
  int status = -1;
  for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);

  // A whole file with picture and sound, and none of the temporary files left beside it.
  const std::string probe = (dir / "probe.txt").string();
  EXPECT_EQ(std::system(("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " + video +
                         " >" + probe)
                            .c_str()),
            0);
  std::ifstream in(probe);
  std::stringstream streams;
  streams << in.rdbuf();
  EXPECT_EQ(streams.str(), "video\naudio\n");
  fs::remove(probe);
  fs::remove_all(dir / "data");
  EXPECT_EQ(Names(dir), std::set<std::string>{"run.mp4"});
  fs::remove_all(dir);
}

}  // namespace

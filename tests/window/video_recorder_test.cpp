#include "host/window/video_recorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
  ASSERT_TRUE(recorder.Start(dir / "run.mp4", error)) << error;
  pc::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, 1);
  const std::vector<uint8_t> sound(650, 0x80);  // about one frame's worth at 45,455 Hz
  for (int i = 0; i < 70; ++i) {
    recorder.AddFrame(frame);
    recorder.AddSound(sound);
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

}  // namespace

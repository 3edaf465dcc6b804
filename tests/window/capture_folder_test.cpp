#include "host/window/capture_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace window {
namespace {

TEST(CaptureFolderTest, AScreenshotBeforeTheFirstPictureIsRefusedAndWritesNothing) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("veldrin-capture-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::string error;
  EXPECT_TRUE(CaptureFolder(dir).WriteScreenshot(pc::Frame{}, error).empty());
  EXPECT_EQ(error, "the machine has shown no picture yet");
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// The folder is held from the first capture: its path swapped for a link to another folder
// (the data folder) takes no capture there.
TEST(CaptureFolderTest, CapturesStayInTheFolderHeldAtTheFirstOne) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("veldrin-held-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "data");
  pc::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, 3);
  CaptureFolder capture(dir / "capture");
  std::string error;
  ASSERT_EQ(capture.WriteScreenshot(frame, error).size(), 2u) << error;
  std::filesystem::rename(dir / "capture", dir / "moved");
  std::filesystem::create_directory_symlink(dir / "data", dir / "capture");
  const std::vector<std::filesystem::path> second = capture.WriteScreenshot(frame, error);
  ASSERT_EQ(second.size(), 2u) << error;
  EXPECT_EQ(second[0], dir / "capture" / "image0002.png");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "data"));
  EXPECT_TRUE(std::filesystem::exists(dir / "moved" / "image0002.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "moved" / "image0002-raw.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace window

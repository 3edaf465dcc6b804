/*
 * Checks that WriteScreenshot, given an empty frame, returns an empty result, sets the error text
 * and creates no folder.
 */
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
  // A folder left from an earlier run would make the last check fail.
  std::filesystem::remove_all(dir);
  std::string error;
  EXPECT_TRUE(WriteScreenshot(dir, pc::Frame{}, error).empty());
  EXPECT_EQ(error, "the machine has shown no picture yet");
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace window

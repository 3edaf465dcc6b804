/*
 * Finds the first number whose files are all free and writes a screenshot under it as a pair, one
 * picture scaled and one indexed. The folder is searched from 1 on each call and nothing is
 * remembered in between, so a gap left by deleted files is filled again. A failure comes back as
 * an empty list with its reason in error.
 */
#include "host/window/capture_folder.h"

#include <cstdio>

#include "host/png_writer.h"
#include "host/window/frame_image.h"

namespace window {

namespace {

// 4:3 at the size people are used to getting screenshots of DOS programs at.
constexpr Size kScreenshotSize{1600, 1200};
constexpr int kMaxNumber = 9999;

}  // namespace

std::vector<std::filesystem::path> NextCaptureFiles(const std::filesystem::path& dir,
                                                    const std::string& stem,
                                                    const std::vector<std::string>& suffixes,
                                                    std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot make the capture folder " + dir.string() + ": " + ec.message();
    return {};
  }
  for (int n = 1; n <= kMaxNumber; ++n) {
    // Four digits and the terminator fit, as n stops at kMaxNumber.
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    std::vector<std::filesystem::path> files;
    bool taken = false;
    for (const std::string& suffix : suffixes) {
      files.push_back(dir / (stem + number + suffix));
      // One existing file rules the number out for all suffixes: with only image0001-raw.png in
      // the folder, the next pair is image0002.
      taken = taken || std::filesystem::exists(files.back(), ec);
    }
    if (!taken) return files;
  }
  error = "the capture folder " + dir.string() + " has no free number left for " + stem;
  return {};
}

std::vector<std::filesystem::path> WriteScreenshot(const std::filesystem::path& dir,
                                                   const pc::Frame& frame, std::string& error) {
  // A hotkey pressed before the first retrace: there is nothing to scale yet.
  if (frame.width <= 0 || frame.height <= 0) {
    error = "the machine has shown no picture yet";
    return {};
  }
  std::vector<std::filesystem::path> files =
      NextCaptureFiles(dir, "image", {".png", "-raw.png"}, error);
  if (files.empty()) return {};
  const RgbImage shot = ScaleSharp(ToRgb(frame), kScreenshotSize);
  // The indexed picture is tried only once the scaled one is written.
  if (!host::WriteRgbPng(files[0], shot.size.w, shot.size.h, shot.rgb.data(), error) ||
      !host::WritePng(files[1], frame, error)) {
    return {};
  }
  return files;
}

}  // namespace window

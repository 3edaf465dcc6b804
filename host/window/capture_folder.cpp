#include "host/window/capture_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/png_writer.h"
#include "host/window/frame_image.h"

namespace window {

namespace {

// 4:3 at the size people are used to getting screenshots of DOS programs at.
constexpr Size kScreenshotSize{1600, 1200};
constexpr int kMaxNumber = 9999;

}  // namespace

std::vector<host::OutputPlace> CaptureFolder::Next(const std::string& stem,
                                                   const std::vector<std::string>& suffixes,
                                                   std::string& error) {
  if (!folder_) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    pc::UniqueFd fd(ec ? -1 : open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
      error = "cannot make the capture folder " + dir_.string() + ": " +
              (ec ? ec.message() : std::strerror(errno));
      return {};
    }
    folder_ = std::make_shared<const pc::UniqueFd>(std::move(fd));
  }
  for (int n = 1; n <= kMaxNumber; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    std::vector<host::OutputPlace> places;
    bool taken = false;
    for (const std::string& suffix : suffixes) {
      const std::string name = stem + number + suffix;
      struct stat st {};
      taken = taken || fstatat(folder_->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      places.emplace_back(folder_, name, dir_ / name);
    }
    if (!taken) return places;
  }
  error = "the capture folder " + dir_.string() + " has no free number left for " + stem;
  return {};
}

std::vector<std::filesystem::path> CaptureFolder::WriteScreenshot(const pc::Frame& frame,
                                                                  std::string& error) {
  // A hotkey pressed before the first retrace: there is nothing to scale yet.
  if (frame.width <= 0 || frame.height <= 0) {
    error = "the machine has shown no picture yet";
    return {};
  }
  const std::vector<host::OutputPlace> places = Next("image", {".png", "-raw.png"}, error);
  if (places.empty()) return {};
  const RgbImage shot = ScaleSharp(ToRgb(frame), kScreenshotSize);
  if (!host::WriteRgbPng(places[0], shot.size.w, shot.size.h, shot.rgb.data(), error) ||
      !host::WritePng(places[1], frame, error)) {
    return {};
  }
  return {places[0].file(), places[1].file()};
}

}  // namespace window

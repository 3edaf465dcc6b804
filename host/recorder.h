// What a run leaves behind, and the keys it is given: the scripted keys, the screenshots, the
// frame limit, the card's sound, and the console shown on stdout and kept for --console.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/launch_options.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace host {

// What becomes of a screenshot's picture (the launcher writes it to shot.file as a PNG). False
// with a reason in error when it cannot be kept.
using ScreenshotWriter =
    std::function<bool(const Screenshot& shot, const pc::Frame& picture, std::string& error)>;

class Recorder : public pc::MachineHost {
 public:
  // Status of a run that --max-frames stopped.
  static constexpr int kStoppedStatus = 3;

  // out receives the console as UTF-8 while the program prints; write_screenshot keeps each
  // screenshot's picture.
  Recorder(pc::Machine& machine, const LaunchOptions& options, std::ostream& out,
           ScreenshotWriter write_screenshot);

  // At the start of retrace frame: write the screenshots due, push the keys due, then stop the
  // machine when frame is --max-frames's.
  void OnRetrace(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes) override;
  void OnConsole(uint8_t byte) override;

  // Writes the WAV and console files. Reports on err every output that could not be written
  // and every screenshot whose frame the run did not reach; false when an output is missing.
  bool Finish(std::ostream& err);

  const std::vector<uint8_t>& sound() const { return sound_; }
  const std::vector<uint8_t>& console() const { return console_; }

 private:
  pc::Machine& machine_;
  const LaunchOptions& options_;
  std::ostream& out_;
  ScreenshotWriter write_screenshot_;
  size_t next_key_ = 0;
  size_t next_screenshot_ = 0;
  uint64_t last_frame_ = 0;
  std::vector<uint8_t> sound_;
  std::vector<uint8_t> console_;
  std::vector<std::string> failures_;
};

}  // namespace host

// What a run leaves behind, and the keys it is given: the scripted keys, the screenshots, the
// frame limit, the card's sound streamed into --wav, and the console shown on stdout and
// streamed into --console. Nothing of the sound or the console is kept in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/exit_statuses.h"
#include "host/launch_options.h"
#include "host/output_file.h"
#include "host/wav_writer.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace host {

// What becomes of a screenshot's picture (the launcher writes it to shot.file as a PNG). False
// with a reason in error when it cannot be kept.
using ScreenshotWriter =
    std::function<bool(const Screenshot& shot, const pc::Frame& picture, std::string& error)>;

class Recorder : public pc::MachineHost {
 public:
  // out receives the console as UTF-8 while the program prints; write_screenshot keeps each
  // screenshot's picture.
  Recorder(pc::Machine& machine, const LaunchOptions& options, std::ostream& out,
           ScreenshotWriter write_screenshot);

  // At the start of retrace frame: write the screenshots due, push the keys due, then stop the
  // machine when frame is --max-frames's.
  void OnRetrace(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) override;
  void OnConsole(uint8_t byte) override;

  // Creates the WAV and console files before the run; the WAV names sound_rate_hz until the
  // card plays. False, with a line on err for each that cannot be created.
  bool Start(uint32_t sound_rate_hz, std::ostream& err);
  struct Outcome {
    bool written;   // every output the run made could be written
    bool complete;  // the run reached the frame of every screenshot
  };
  // Ends out's last line when the program's text did not, finishes the WAV and console files
  // and writes the screenshots of the end. Reports on err
  // every output that could not be written and every screenshot whose frame the run did not
  // reach.
  Outcome Finish(std::ostream& err);

 private:
  void WriteScreenshot(const Screenshot& shot, const pc::Frame& picture);

  pc::Machine& machine_;
  const LaunchOptions& options_;
  std::ostream& out_;
  ScreenshotWriter write_screenshot_;
  size_t next_key_ = 0;
  size_t next_screenshot_ = 0;
  uint64_t last_frame_ = 0;
  WavFile wav_;
  OutputFile console_;
  std::vector<std::string> failures_;
  bool line_open_ = false;  // the last byte printed was not a line feed
};

}  // namespace host

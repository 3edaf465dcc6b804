// What a run leaves behind, and the keys it is given: the scripted keys, the screenshots, the
// frame limit, the card's sound and the console, each handed to its sink as it comes. Nothing of
// the sound or the console is kept here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/exit_statuses.h"
#include "host/launch_options.h"
#include "host/run_sinks.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace host {

class Recorder : public pc::MachineHost {
 public:
  Recorder(pc::Machine& machine, const LaunchOptions& options, const RunSinks& sinks);

  // At the start of retrace frame: keep the screenshots due, push the keys due, then stop the
  // machine when frame is --max-frames's.
  void OnRetrace(uint64_t frame) override;
  void OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) override;
  void OnConsole(uint8_t byte) override;

  // Starts the sound's sink (with sound_rate_hz, the program's rate until the card plays) and
  // the console's before the run. False, with a report of each that cannot keep its output.
  bool Start(uint32_t sound_rate_hz);
  struct Outcome {
    bool written;   // every output the run made could be kept
    bool complete;  // the run reached the frame of every screenshot
  };
  // Finishes the sound's and the console's sinks and keeps the screenshots of the end. Reports
  // every output that could not be kept and every screenshot whose frame the run did not reach.
  Outcome Finish();

 private:
  void KeepScreenshot(const Screenshot& shot, const pc::Frame& picture);

  pc::Machine& machine_;
  const LaunchOptions& options_;
  RunSinks sinks_;
  size_t next_key_ = 0;
  size_t next_screenshot_ = 0;
  uint64_t last_frame_ = 0;
  std::vector<OutputNotKept> failures_;
};

}  // namespace host

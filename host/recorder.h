// What a run leaves behind, and the keys it is given: the scripted keys, the screenshots, the
// frame limit, the card's sound, and the console shown on stdout and kept for --console.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/options.h"
#include "platform/machine.h"

namespace host {

class Recorder : public pc::MachineHost {
 public:
  // Status of a run that --max-frames stopped.
  static constexpr int kStoppedStatus = 3;

  // out receives the console as UTF-8 while the program prints.
  Recorder(pc::Machine& machine, const LaunchOptions& options, std::ostream& out);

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
  size_t next_key_ = 0;
  size_t next_screenshot_ = 0;
  uint64_t last_frame_ = 0;
  std::vector<uint8_t> sound_;
  std::vector<uint8_t> console_;
  std::vector<std::string> failures_;
};

}  // namespace host

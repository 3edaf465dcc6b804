// A bare machine made current, and a host that records what the machine shows and plays.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

// Keeps every frame (when asked) and every byte the card played.
class RecordingHost : public pc::MachineHost {
 public:
  explicit RecordingHost(pc::Machine& machine, bool capture = false)
      : machine_(machine), capture_(capture) {}

  void OnRetrace(uint64_t frame) override {
    retraces.push_back(frame);
    retrace_times_ns.push_back(machine_.now_ns());
    if (capture_) frames.push_back(machine_.vga().Capture());
    if (on_retrace) on_retrace(frame);
    if (stop_at && frame == stop_at) throw pc::MachineStop{3};
  }
  void OnRetraceEnd(uint64_t frame) override { retrace_ends.push_back({frame, machine_.now_ns()}); }
  void OnSound(std::span<const uint8_t> bytes, uint32_t rate_hz) override {
    sound.insert(sound.end(), bytes.begin(), bytes.end());
    sound_reports.push_back(machine_.now_ns());
    sound_rates.push_back(rate_hz);
  }

  std::vector<uint64_t> retraces;
  std::vector<int64_t> retrace_times_ns;
  std::vector<std::pair<uint64_t, int64_t>> retrace_ends;  // frame, time
  std::vector<pc::Frame> frames;
  std::vector<uint8_t> sound;
  std::vector<int64_t> sound_reports;
  std::vector<uint32_t> sound_rates;               // of each report
  uint64_t stop_at = 0;                            // throw MachineStop at the start of this retrace
  std::function<void(uint64_t frame)> on_retrace;  // what the host does besides recording

 private:
  pc::Machine& machine_;
  bool capture_;
};

inline pc::MachineConfig BareConfig() {
  pc::MachineConfig config;
  config.data_dir = std::filesystem::temp_directory_path();
  return config;
}

class DeviceTest : public ::testing::Test {
 protected:
  explicit DeviceTest(pc::MachineConfig config = BareConfig())
      : machine_(std::move(config)), scope_(machine_) {}

  pc::Machine& machine() { return machine_; }

 private:
  pc::Machine machine_;
  pc::ScopedMachine scope_;
};

// What a run of the machine is asked for: its data, its keys, its outputs, its card and memory,
// and the front ends' choices. The launcher's options fill it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "host/key_script.h"
#include "platform/machine.h"

namespace host {

struct Screenshot {
  // The frame of a screenshot of the screen as the run left it ("end:FILE.png").
  static constexpr uint64_t kAtEnd = UINT64_MAX;
  uint64_t frame = 0;
  std::filesystem::path file;
};

struct LaunchOptions {
  std::optional<std::filesystem::path> data_dir;
  bool reset_data = false;
  bool quiet = false;  // no explanations of what the machine saw go wrong
  bool headless = false;
  std::vector<KeyEvent> keys;
  std::optional<uint64_t> max_frames;
  std::vector<Screenshot> screenshots;
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> console;
  std::optional<pc::SoundBlasterConfig> sound_blaster = pc::SoundBlasterConfig{};
  uint32_t memory_kb = pc::kConventionalMemoryKb;
  // The window front end (host/window).
  bool full_screen = false;
  bool raw_frames = false;  // the window shows each latest retrace as it is
  std::optional<std::pair<int, int>> window_size;
  bool integer_scaling = false;
  bool no_aspect = false;
  int audio_buffer_ms = 20;
  bool mute = false;
  std::filesystem::path capture_dir = "capture";
  std::optional<std::filesystem::path> video;
  std::optional<std::filesystem::path> window_stats;
};

}  // namespace host

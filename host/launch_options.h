// What a run of the machine is asked for: its data, its keys, its outputs, its card and memory,
// and the front ends' choices. The launcher's options fill it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/key_script.h"
#include "host/output_place.h"
#include "platform/machine.h"

namespace host {

struct Screenshot {
  // The frame of a screenshot of the screen as the run left it ("end:FILE.png").
  static constexpr uint64_t kAtEnd = UINT64_MAX;
  uint64_t frame = 0;
  std::filesystem::path file;
};

// What a video is made for: a copy to share (the picture as people saw it, in a format every
// browser plays) or an archive that keeps every frame's pixels and palette.
enum class VideoPreset { kShare, kArchive };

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
  VideoPreset video_preset = VideoPreset::kShare;
  std::optional<std::filesystem::path> window_stats;
  std::optional<std::filesystem::path> record_keys;  // the window's keys, as a key script

  // The data folder as the launcher opened, locked and checked it: DOS's current directory is
  // this folder, whatever the path it was found by names by now. Null: the folder is opened by
  // its path when the machine is built.
  std::shared_ptr<const pc::UniqueFd> data_folder;
  // Where each output above goes: its folder, held since the launcher checked it. Filled by the
  // launcher, not by an option.
  std::map<std::filesystem::path, OutputPlace> places;
  // The place of file: the held one, else its folder held now. Nothing, with the reason in
  // error, when it cannot be held.
  std::optional<OutputPlace> PlaceOf(const std::filesystem::path& file, std::string& error) const {
    const auto held = places.find(file);
    if (held != places.end()) return held->second;
    return OutputPlace::Hold(file, error);
  }
};

}  // namespace host

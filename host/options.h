// The launcher's options: one table of rows, from which both the command-line parser and
// --help are made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/key_script.h"
#include "platform/machine.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace host {

struct Screenshot {
  uint64_t frame = 0;
  std::filesystem::path file;
};

struct LaunchOptions {
  std::optional<std::filesystem::path> data_dir;
  bool headless = false;
  std::vector<KeyEvent> keys;
  std::optional<uint64_t> max_frames;
  std::vector<Screenshot> screenshots;
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> console;
  std::optional<pc::SoundBlasterConfig> sound_blaster = pc::SoundBlasterConfig{};
  uint32_t memory_kb = 640;
  // The window front end (host/window).
  bool full_screen = false;
  std::optional<std::pair<int, int>> window_size;
  bool integer_scaling = false;
  bool no_aspect = false;
  int audio_buffer_ms = 20;
  bool mute = false;
  std::filesystem::path capture_dir = "capture";
  std::optional<std::filesystem::path> video;
  std::optional<std::filesystem::path> window_stats;
};

// One option: its flag, the name of its value (null for a flag without one), its help text,
// and how it is added to the parser, bound to its field of LaunchOptions. A value that does not
// parse throws CLI::ValidationError from the option's callback.
struct OptionRow {
  const char* flag;
  const char* value_name;
  const char* help;
  CLI::Option* (*add)(CLI::App& app, const OptionRow& row, LaunchOptions& options);
};

// Every option of the launcher, in the order --help lists them.
std::span<const OptionRow> OptionTable();

// Fills options from args (without the program name). Returns nothing when the machine is to
// run, else the status to exit with: 0 after --help (printed on out, footer after the options),
// 2 after a bad option (one line on err).
std::optional<int> ParseOptions(const std::vector<std::string>& args, LaunchOptions& options,
                                std::ostream& out, std::ostream& err,
                                const std::string& footer = {});

}  // namespace host

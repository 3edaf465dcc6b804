// The window front end: the machine on its own thread at its own 70.086 Hz, its latest frame
// in a window, its sound through the sound device, the keyboard as the PC's, and the
// captures (screenshots, sound recordings, videos) on hotkeys.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "host/launch_options.h"
#include "host/output_place.h"
#include "host/window/screen.h"
#include "platform/machine.h"
#include "program/description.h"

namespace window {

struct WindowOptions {
  ScreenOptions screen;
  int audio_buffer_ms = 20;  // from the card to the speaker
  bool mute = false;
  bool raw_frames = false;  // at first: the latest frame at each refresh, unmixed
  std::filesystem::path capture_dir = "capture";
  // Where what the window measured goes at the end: its folder held since the outputs were
  // checked.
  std::optional<host::OutputPlace> stats_file;
  // Where the keys go as a key script at the end (host/key_recording.h), after its header.
  std::optional<host::OutputPlace> record_keys;
  std::string record_keys_header;
  bool quiet = false;  // no explanations above the picture or in the title
  host::VideoPreset video_preset = host::VideoPreset::kShare;  // of the videos Ctrl+F7 makes
  // From the program's description: the window's title; its rate, where the sound device
  // starts and what a recording names until the card plays; what its set-up screen offers, for
  // the explanations.
  std::string title;
  uint32_t sound_rate_hz = 0;
  program::CardChoices setup_card;
};

// Runs entry on machine in a window; next receives every retrace, sound byte and console byte
// first (scripted keys, screenshots, the console on stdout). After the program has ended by
// itself the window keeps its last screen until a key is pressed or it is closed. Returns the
// machine's exit status, or 1 with a line on err when there is no window to open.
int RunWindow(pc::Machine& machine, const std::function<void()>& entry,
              const WindowOptions& options, pc::MachineHost& next, std::ostream& err);

}  // namespace window

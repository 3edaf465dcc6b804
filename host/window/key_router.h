// Turns the window's key events into the PC keyboard's bytes, and picks out the window's own
// hotkeys, which the intro never sees.
//
// The hotkeys, the ones PC emulators' users know: Ctrl (Cmd on macOS) with F5 a screenshot, with
// Alt and F5 a video (and with F7, which every desktop passes through), with F6 a sound recording,
// F8 mute, F9 quit, F10 raw frames; Alt+Pause freezes the machine's clock and Alt+Enter toggles
// full screen. A Ctrl, Alt or Cmd press is held back until it is clear whether it starts a hotkey:
// if it does, neither it nor its release reaches the intro; if not, its make code is sent before
// the next key's (or together with its own release).
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace window {

enum class Hotkey {
  kNone,
  kScreenshot,
  kVideo,
  kSoundRecording,
  kMute,
  kQuit,
  kPause,
  kFullScreen,
  kRawFrames
};

struct KeyInput {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  bool down = false;
  bool repeat = false;
  uint16_t modifiers = KMOD_NONE;  // SDL's modifier state at the event
};

struct Routed {
  Hotkey hotkey = Hotkey::kNone;
  std::vector<uint8_t> bytes;  // for the keyboard controller, in order
};

// The hotkey that a key going down with these modifiers is, or kNone.
Hotkey HotkeyFor(SDL_Scancode scancode, uint16_t modifiers);

// The hotkeys as --help lists them, one per line.
std::string HotkeyHelp();

class KeyRouter {
 public:
  Routed Route(const KeyInput& input);

 private:
  std::vector<SDL_Scancode> held_back_;  // modifiers pressed whose make code was not sent yet
  std::set<SDL_Scancode> swallowed_;     // keys of a hotkey: their repeats and releases
};

}  // namespace window

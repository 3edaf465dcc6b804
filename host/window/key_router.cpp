#include "host/window/key_router.h"

#include <algorithm>

#include "host/window/scan_codes.h"

namespace window {

namespace {

#ifdef __APPLE__
constexpr uint16_t kCommandModifiers = KMOD_GUI;
constexpr const char* kCommandName = "Cmd";
#else
constexpr uint16_t kCommandModifiers = KMOD_CTRL;
constexpr const char* kCommandName = "Ctrl";
#endif

// Shift is left out because no hotkey uses it, so its press is sent at once like an ordinary
// key's.
bool IsModifier(SDL_Scancode s) {
  return s == SDL_SCANCODE_LCTRL || s == SDL_SCANCODE_RCTRL || s == SDL_SCANCODE_LALT ||
         s == SDL_SCANCODE_RALT || s == SDL_SCANCODE_LGUI || s == SDL_SCANCODE_RGUI;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

Hotkey HotkeyFor(SDL_Scancode scancode, uint16_t modifiers) {
  const bool command = (modifiers & kCommandModifiers) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if (command) {
    switch (scancode) {
      case SDL_SCANCODE_F5:
        return alt ? Hotkey::kVideo : Hotkey::kScreenshot;
      case SDL_SCANCODE_F7:
        // Ctrl+Alt+F5 switches to a text console on Linux desktops and never arrives.
        return Hotkey::kVideo;
      case SDL_SCANCODE_F6:
        return Hotkey::kSoundRecording;
      case SDL_SCANCODE_F8:
        return Hotkey::kMute;
      case SDL_SCANCODE_F9:
        return Hotkey::kQuit;
      case SDL_SCANCODE_F10:
        return Hotkey::kRawFrames;
      default:
        break;
    }
  }
  if (alt && scancode == SDL_SCANCODE_PAUSE) return Hotkey::kPause;
  if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return Hotkey::kFullScreen;
  }
  return Hotkey::kNone;
}

std::string HotkeyHelp() {
  const std::string c = kCommandName;
  return "Hotkeys of the window:\n"
         "  " +
         c +
         "+F5       screenshot into the capture folder (imageNNNN.png, 1600x1200,\n"
         "                and imageNNNN-raw.png, the indexed picture with its pixel aspect)\n"
         "  " +
         c + "+F7 or " + c +
         "+Alt+F5\n"
         "                start or stop a video with sound (videoNNNN.mp4, or .mkv with\n"
         "                --video-preset archive; needs ffmpeg)\n"
         "  " +
         c +
         "+F6       start or stop a recording of the sound card (audioNNNN.wav)\n"
         "  " +
         c +
         "+F8       mute or unmute\n"
         "  " +
         c +
         "+F9       quit (the machine is switched off at once)\n"
         "  " +
         c +
         "+F10      the machine's raw frames, or the picture as its monitor showed it\n"
         "                (the retraces of the last 1/35 s mixed, as the eye saw them)\n"
         "  Alt+Pause     freeze or resume the machine's clock\n"
         "  Alt+Enter     full screen or back to the window\n"
         "The window needs a display: without one (DISPLAY unset, or a display that does not\n"
         "answer) it says so and exits with status 1; --headless runs without a window.\n";
}

Routed KeyRouter::Route(const KeyInput& input) {
  Routed out;
  const SDL_Scancode key = input.scancode;
  if (input.down) {
    if (swallowed_.contains(key)) return out;
    if (IsModifier(key)) {
      if (std::find(held_back_.begin(), held_back_.end(), key) == held_back_.end()) {
        if (!input.repeat) {
          held_back_.push_back(key);
        } else {
          // A repeating modifier that is not held back has had its make code sent, so the repeat
          // follows it. While it is held back, repeats are dropped.
          out.bytes = ScanCodeBytes(key, KeyAction::kRepeat);
        }
      }
      return out;
    }
    // A repeat never fires a hotkey, so a key already down when Ctrl joins it goes on as ordinary
    // typing.
    out.hotkey = input.repeat ? Hotkey::kNone : HotkeyFor(key, input.modifiers);
    if (out.hotkey != Hotkey::kNone) {
      swallowed_.insert(key);
      // Modifiers sent earlier, as Ctrl is after Ctrl+C, are not in held_back_. Their release
      // still goes out, so the machine does not see them stuck down.
      swallowed_.insert(held_back_.begin(), held_back_.end());
      held_back_.clear();
      return out;
    }
    for (SDL_Scancode m : held_back_) Append(out.bytes, ScanCodeBytes(m, KeyAction::kPress));
    held_back_.clear();
    Append(out.bytes, ScanCodeBytes(key, input.repeat ? KeyAction::kRepeat : KeyAction::kPress));
    return out;
  }
  // Erasing ends the swallowing, so the key's next press counts afresh.
  if (swallowed_.erase(key) > 0) return out;
  if (auto it = std::find(held_back_.begin(), held_back_.end(), key); it != held_back_.end()) {
    held_back_.erase(it);
    // A modifier tapped alone sends its make code here and its break code just below.
    Append(out.bytes, ScanCodeBytes(key, KeyAction::kPress));
  }
  Append(out.bytes, ScanCodeBytes(key, KeyAction::kRelease));
  return out;
}

}  // namespace window

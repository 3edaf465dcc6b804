#include "platform/scan_codes.h"

namespace pc {

namespace {

using namespace key;

// KeyByCode takes the first match, so a name entered twice would hide its later entry.
constexpr NamedKey kKeys[] = {
    {"Escape", kEsc},
    {"Digit1", k1},
    {"Digit2", k2},
    {"Digit3", k3},
    {"Digit4", k4},
    {"Digit5", k5},
    {"Digit6", k6},
    {"Digit7", k7},
    {"Digit8", k8},
    {"Digit9", k9},
    {"Digit0", k0},
    {"Minus", kMinus},
    {"Equal", kEquals},
    {"Backspace", kBackspace},
    {"Tab", kTab},
    {"KeyQ", kQ},
    {"KeyW", kW},
    {"KeyE", kE},
    {"KeyR", kR},
    {"KeyT", kT},
    {"KeyY", kY},
    {"KeyU", kU},
    {"KeyI", kI},
    {"KeyO", kO},
    {"KeyP", kP},
    {"BracketLeft", kLeftBracket},
    {"BracketRight", kRightBracket},
    {"Enter", kEnter},
    {"ControlLeft", kLeftCtrl},
    {"KeyA", kA},
    {"KeyS", kS},
    {"KeyD", kD},
    {"KeyF", kF},
    {"KeyG", kG},
    {"KeyH", kH},
    {"KeyJ", kJ},
    {"KeyK", kK},
    {"KeyL", kL},
    {"Semicolon", kSemicolon},
    {"Quote", kApostrophe},
    {"Backquote", kGrave},
    {"ShiftLeft", kLeftShift},
    {"Backslash", kBackslash},
    {"KeyZ", kZ},
    {"KeyX", kX},
    {"KeyC", kC},
    {"KeyV", kV},
    {"KeyB", kB},
    {"KeyN", kN},
    {"KeyM", kM},
    {"Comma", kComma},
    {"Period", kPeriod},
    {"Slash", kSlash},
    {"ShiftRight", kRightShift},
    {"NumpadMultiply", kKeypadMultiply},
    {"AltLeft", kLeftAlt},
    {"Space", kSpace},
    {"CapsLock", kCapsLock},
    {"F1", kF1},
    {"F2", kF2},
    {"F3", kF3},
    {"F4", kF4},
    {"F5", kF5},
    {"F6", kF6},
    {"F7", kF7},
    {"F8", kF8},
    {"F9", kF9},
    {"F10", kF10},
    {"NumLock", kNumLock},
    {"ScrollLock", kScrollLock},
    {"Numpad7", kKeypad7},
    {"Numpad8", kKeypad8},
    {"Numpad9", kKeypad9},
    {"NumpadSubtract", kKeypadMinus},
    {"Numpad4", kKeypad4},
    {"Numpad5", kKeypad5},
    {"Numpad6", kKeypad6},
    {"NumpadAdd", kKeypadPlus},
    {"Numpad1", kKeypad1},
    {"Numpad2", kKeypad2},
    {"Numpad3", kKeypad3},
    {"Numpad0", kKeypad0},
    {"NumpadDecimal", kKeypadPeriod},
    {"IntlBackslash", kNonUsBackslash},
    {"F11", kF11},
    {"F12", kF12},
    {"NumpadEnter", kKeypadEnter},
    {"ControlRight", kRightCtrl},
    {"NumpadDivide", kKeypadDivide},
    {"AltRight", kRightAlt},
    {"Home", kHome},
    {"ArrowUp", kUp},
    {"PageUp", kPageUp},
    {"ArrowLeft", kLeft},
    {"ArrowRight", kRight},
    {"End", kEnd},
    {"ArrowDown", kDown},
    {"PageDown", kPageDown},
    {"Insert", kInsert},
    {"Delete", kDelete},
    {"MetaLeft", kLeftWindows},
    {"MetaRight", kRightWindows},
    {"ContextMenu", kMenu},
    {"PrintScreen", kPrintScreen},
    {"Pause", kPause},
};

}  // namespace

std::vector<uint8_t> ScanCodeBytes(ScanKey key, KeyAction action) {
  const bool release = action == KeyAction::kRelease;
  // A repeat counts as a press here: A gives 1Eh for both and 9Eh for its release. Only plain and
  // grey keys use this value; the longer sequences below build their own.
  const uint8_t code = release ? BreakCode(key.make) : key.make;
  switch (key.kind) {
    case ScanKey::Kind::kNone:
      return {};
    case ScanKey::Kind::kPlain:
      return {code};
    case ScanKey::Kind::kGrey:
      return {kGreyPrefix, code};
    case ScanKey::Kind::kPrintScreen:
      // The release undoes the press in reverse order, the key before the fake Shift, so the Shift
      // encloses the key.
      if (release)
        return {kGreyPrefix, BreakCode(key.make), kGreyPrefix, BreakCode(kLeftShift.make)};
      return {kGreyPrefix, kLeftShift.make, kGreyPrefix, key.make};
    case ScanKey::Kind::kPause:
      // The make and break of Ctrl and of Num Lock, each after E1h.
      if (action != KeyAction::kPress) return {};
      // Both halves go out at the press, as E1h 1Dh 45h E1h 9Dh C5h, so a program that tracks held
      // keys sees Ctrl and Num Lock come up again without a release event.
      return {0xE1, kLeftCtrl.make, key.make, 0xE1, BreakCode(kLeftCtrl.make), BreakCode(key.make)};
  }
  // Reached only by a kind outside the enumeration, since each enumerator returns above.
  return {};
}

// The view points into the constant table, so it stays valid for the whole run and the caller
// frees nothing.
std::span<const NamedKey> KeyboardKeys() {
  return kKeys;
}

std::string_view CodeOf(ScanKey key) {
  for (const NamedKey& named : kKeys) {
    if (named.key == key) return named.code;
  }
  return {};
}

// A linear search with exact comparison: "keya" or an empty name falls through to kNone, for which
// ScanCodeBytes sends no bytes.
ScanKey KeyByCode(std::string_view code) {
  for (const NamedKey& named : kKeys) {
    if (named.code == code) return named.key;
  }
  return kNone;
}

}  // namespace pc

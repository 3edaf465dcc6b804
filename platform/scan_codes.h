// The PC keyboard's scan code set 1: what the keyboard sends to the controller's port 60h.
//
// A key going down sends its make code, a key coming up the make code + 80h (its break code),
// and a held key repeats its make code (typematic). The grey keys of the 101-key keyboard (the
// separate arrows and editing block, right Ctrl and Alt, keypad Enter and /, the Windows keys)
// send E0h before each of their codes, so a program that reads only port 60h's last byte sees
// the same code for the grey Up as for the keypad's 8. Print Screen and Pause send longer
// sequences.
//
// Everything that names a key takes it from here: the intro's menus, the key script, the front
// ends and the tests. Keys are also found by the name of their position on the board, as a
// browser's key events carry it in their `code` ("KeyA", "ArrowUp", "NumpadEnter").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pc {

inline constexpr uint8_t kBreakBit = 0x80;    // a break code is the make code with bit 7 set
inline constexpr uint8_t kGreyPrefix = 0xE0;  // sent before each code of a grey key

constexpr uint8_t BreakCode(uint8_t make) {
  return static_cast<uint8_t>(make | kBreakBit);
}

enum class KeyAction { kPress, kRepeat, kRelease };

// One key of the keyboard: its make code and how it is sent.
struct ScanKey {
  enum class Kind : uint8_t { kNone, kPlain, kGrey, kPrintScreen, kPause };
  uint8_t make = 0;
  Kind kind = Kind::kNone;
  friend constexpr bool operator==(const ScanKey&, const ScanKey&) = default;
};

namespace key {

constexpr ScanKey Plain(uint8_t make) {
  return {make, ScanKey::Kind::kPlain};
}
constexpr ScanKey Grey(uint8_t make) {
  return {make, ScanKey::Kind::kGrey};
}

inline constexpr ScanKey kNone{};

inline constexpr ScanKey kEsc = Plain(0x01);
inline constexpr ScanKey k1 = Plain(0x02), k2 = Plain(0x03), k3 = Plain(0x04), k4 = Plain(0x05),
                         k5 = Plain(0x06), k6 = Plain(0x07), k7 = Plain(0x08), k8 = Plain(0x09),
                         k9 = Plain(0x0A), k0 = Plain(0x0B);
inline constexpr ScanKey kMinus = Plain(0x0C), kEquals = Plain(0x0D), kBackspace = Plain(0x0E),
                         kTab = Plain(0x0F);
inline constexpr ScanKey kQ = Plain(0x10), kW = Plain(0x11), kE = Plain(0x12), kR = Plain(0x13),
                         kT = Plain(0x14), kY = Plain(0x15), kU = Plain(0x16), kI = Plain(0x17),
                         kO = Plain(0x18), kP = Plain(0x19);
inline constexpr ScanKey kLeftBracket = Plain(0x1A), kRightBracket = Plain(0x1B),
                         kEnter = Plain(0x1C), kLeftCtrl = Plain(0x1D);
inline constexpr ScanKey kA = Plain(0x1E), kS = Plain(0x1F), kD = Plain(0x20), kF = Plain(0x21),
                         kG = Plain(0x22), kH = Plain(0x23), kJ = Plain(0x24), kK = Plain(0x25),
                         kL = Plain(0x26);
inline constexpr ScanKey kSemicolon = Plain(0x27), kApostrophe = Plain(0x28), kGrave = Plain(0x29),
                         kLeftShift = Plain(0x2A), kBackslash = Plain(0x2B);
inline constexpr ScanKey kZ = Plain(0x2C), kX = Plain(0x2D), kC = Plain(0x2E), kV = Plain(0x2F),
                         kB = Plain(0x30), kN = Plain(0x31), kM = Plain(0x32);
inline constexpr ScanKey kComma = Plain(0x33), kPeriod = Plain(0x34), kSlash = Plain(0x35),
                         kRightShift = Plain(0x36), kKeypadMultiply = Plain(0x37),
                         kLeftAlt = Plain(0x38), kSpace = Plain(0x39), kCapsLock = Plain(0x3A);
inline constexpr ScanKey kF1 = Plain(0x3B), kF2 = Plain(0x3C), kF3 = Plain(0x3D), kF4 = Plain(0x3E),
                         kF5 = Plain(0x3F), kF6 = Plain(0x40), kF7 = Plain(0x41), kF8 = Plain(0x42),
                         kF9 = Plain(0x43), kF10 = Plain(0x44), kF11 = Plain(0x57),
                         kF12 = Plain(0x58);
inline constexpr ScanKey kNumLock = Plain(0x45), kScrollLock = Plain(0x46);
// The keypad with Num Lock off: the keys' positions, whatever they type.
inline constexpr ScanKey kKeypad7 = Plain(0x47), kKeypad8 = Plain(0x48), kKeypad9 = Plain(0x49),
                         kKeypadMinus = Plain(0x4A), kKeypad4 = Plain(0x4B), kKeypad5 = Plain(0x4C),
                         kKeypad6 = Plain(0x4D), kKeypadPlus = Plain(0x4E), kKeypad1 = Plain(0x4F),
                         kKeypad2 = Plain(0x50), kKeypad3 = Plain(0x51), kKeypad0 = Plain(0x52),
                         kKeypadPeriod = Plain(0x53);
inline constexpr ScanKey kNonUsBackslash = Plain(0x56);  // the 102nd key, left of Z

inline constexpr ScanKey kKeypadEnter = Grey(0x1C), kRightCtrl = Grey(0x1D),
                         kKeypadDivide = Grey(0x35), kRightAlt = Grey(0x38);
inline constexpr ScanKey kHome = Grey(0x47), kUp = Grey(0x48), kPageUp = Grey(0x49),
                         kLeft = Grey(0x4B), kRight = Grey(0x4D), kEnd = Grey(0x4F),
                         kDown = Grey(0x50), kPageDown = Grey(0x51), kInsert = Grey(0x52),
                         kDelete = Grey(0x53);
inline constexpr ScanKey kLeftWindows = Grey(0x5B), kRightWindows = Grey(0x5C), kMenu = Grey(0x5D);

// Print Screen: E0h 2Ah E0h 37h (a fake left Shift and the keypad's *), E0h B7h E0h AAh.
inline constexpr ScanKey kPrintScreen{0x37, ScanKey::Kind::kPrintScreen};
// Pause: one sequence when pressed, nothing when released, no repeat.
inline constexpr ScanKey kPause{0x45, ScanKey::Kind::kPause};

}  // namespace key

// The bytes the keyboard sends for the action; empty for kNone, and for Pause's release and
// repeat.
std::vector<uint8_t> ScanCodeBytes(ScanKey key, KeyAction action);

// A key and the name of its position.
struct NamedKey {
  std::string_view code;
  ScanKey key;
};

// Every key of the 102-key keyboard, each once.
std::span<const NamedKey> KeyboardKeys();

// The key at the position named `code` ("KeyQ", "Digit1", "ArrowUp"; case matters), or
// key::kNone.
ScanKey KeyByCode(std::string_view code);

// The name of key's position; "" for a key the keyboard does not have.
std::string_view CodeOf(ScanKey key);

}  // namespace pc

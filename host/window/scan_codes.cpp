/*
 * Translates SDL scancodes into the keys of a PC keyboard and from there into the bytes such a
 * keyboard sends. The pairs are listed once in readable form and spread at compile time into an
 * array indexed by scancode, so a lookup at run time is a bounds check and one read. ScanCodeBytes
 * goes through KeyAt and leaves the byte sequences themselves to the pc namespace's function of
 * the same name.
 */
#include "host/window/scan_codes.h"

#include <array>
#include <utility>

namespace window {

namespace {

using namespace pc::key;

// SDL scancodes name physical positions and not the characters printed on them, so a key keeps its
// PC position whatever layout the host uses: SDL_SCANCODE_Q is the key right of Tab even where it
// types an A. Order does not matter for lookups, but a scancode listed twice would take its later
// entry. Keypad keys have entries apart from the cursor block and the main Enter, so the machine
// can tell them apart.
constexpr std::pair<SDL_Scancode, pc::ScanKey> kPositions[] = {
    {SDL_SCANCODE_ESCAPE, kEsc},
    {SDL_SCANCODE_1, k1},
    {SDL_SCANCODE_2, k2},
    {SDL_SCANCODE_3, k3},
    {SDL_SCANCODE_4, k4},
    {SDL_SCANCODE_5, k5},
    {SDL_SCANCODE_6, k6},
    {SDL_SCANCODE_7, k7},
    {SDL_SCANCODE_8, k8},
    {SDL_SCANCODE_9, k9},
    {SDL_SCANCODE_0, k0},
    {SDL_SCANCODE_MINUS, kMinus},
    {SDL_SCANCODE_EQUALS, kEquals},
    {SDL_SCANCODE_BACKSPACE, kBackspace},
    {SDL_SCANCODE_TAB, kTab},
    {SDL_SCANCODE_Q, kQ},
    {SDL_SCANCODE_W, kW},
    {SDL_SCANCODE_E, kE},
    {SDL_SCANCODE_R, kR},
    {SDL_SCANCODE_T, kT},
    {SDL_SCANCODE_Y, kY},
    {SDL_SCANCODE_U, kU},
    {SDL_SCANCODE_I, kI},
    {SDL_SCANCODE_O, kO},
    {SDL_SCANCODE_P, kP},
    {SDL_SCANCODE_LEFTBRACKET, kLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, kRightBracket},
    {SDL_SCANCODE_RETURN, kEnter},
    {SDL_SCANCODE_LCTRL, kLeftCtrl},
    {SDL_SCANCODE_A, kA},
    {SDL_SCANCODE_S, kS},
    {SDL_SCANCODE_D, kD},
    {SDL_SCANCODE_F, kF},
    {SDL_SCANCODE_G, kG},
    {SDL_SCANCODE_H, kH},
    {SDL_SCANCODE_J, kJ},
    {SDL_SCANCODE_K, kK},
    {SDL_SCANCODE_L, kL},
    {SDL_SCANCODE_SEMICOLON, kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, kApostrophe},
    {SDL_SCANCODE_GRAVE, kGrave},
    {SDL_SCANCODE_LSHIFT, kLeftShift},
    {SDL_SCANCODE_BACKSLASH, kBackslash},
    {SDL_SCANCODE_Z, kZ},
    {SDL_SCANCODE_X, kX},
    {SDL_SCANCODE_C, kC},
    {SDL_SCANCODE_V, kV},
    {SDL_SCANCODE_B, kB},
    {SDL_SCANCODE_N, kN},
    {SDL_SCANCODE_M, kM},
    {SDL_SCANCODE_COMMA, kComma},
    {SDL_SCANCODE_PERIOD, kPeriod},
    {SDL_SCANCODE_SLASH, kSlash},
    {SDL_SCANCODE_RSHIFT, kRightShift},
    {SDL_SCANCODE_KP_MULTIPLY, kKeypadMultiply},
    {SDL_SCANCODE_LALT, kLeftAlt},
    {SDL_SCANCODE_SPACE, kSpace},
    {SDL_SCANCODE_CAPSLOCK, kCapsLock},
    {SDL_SCANCODE_F1, kF1},
    {SDL_SCANCODE_F2, kF2},
    {SDL_SCANCODE_F3, kF3},
    {SDL_SCANCODE_F4, kF4},
    {SDL_SCANCODE_F5, kF5},
    {SDL_SCANCODE_F6, kF6},
    {SDL_SCANCODE_F7, kF7},
    {SDL_SCANCODE_F8, kF8},
    {SDL_SCANCODE_F9, kF9},
    {SDL_SCANCODE_F10, kF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, kNumLock},
    {SDL_SCANCODE_SCROLLLOCK, kScrollLock},
    {SDL_SCANCODE_KP_7, kKeypad7},
    {SDL_SCANCODE_KP_8, kKeypad8},
    {SDL_SCANCODE_KP_9, kKeypad9},
    {SDL_SCANCODE_KP_MINUS, kKeypadMinus},
    {SDL_SCANCODE_KP_4, kKeypad4},
    {SDL_SCANCODE_KP_5, kKeypad5},
    {SDL_SCANCODE_KP_6, kKeypad6},
    {SDL_SCANCODE_KP_PLUS, kKeypadPlus},
    {SDL_SCANCODE_KP_1, kKeypad1},
    {SDL_SCANCODE_KP_2, kKeypad2},
    {SDL_SCANCODE_KP_3, kKeypad3},
    {SDL_SCANCODE_KP_0, kKeypad0},
    {SDL_SCANCODE_KP_PERIOD, kKeypadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, kNonUsBackslash},
    {SDL_SCANCODE_F11, kF11},
    {SDL_SCANCODE_F12, kF12},
    {SDL_SCANCODE_KP_ENTER, kKeypadEnter},
    {SDL_SCANCODE_RCTRL, kRightCtrl},
    {SDL_SCANCODE_KP_DIVIDE, kKeypadDivide},
    {SDL_SCANCODE_RALT, kRightAlt},
    {SDL_SCANCODE_HOME, kHome},
    {SDL_SCANCODE_UP, kUp},
    {SDL_SCANCODE_PAGEUP, kPageUp},
    {SDL_SCANCODE_LEFT, kLeft},
    {SDL_SCANCODE_RIGHT, kRight},
    {SDL_SCANCODE_END, kEnd},
    {SDL_SCANCODE_DOWN, kDown},
    {SDL_SCANCODE_PAGEDOWN, kPageDown},
    {SDL_SCANCODE_INSERT, kInsert},
    {SDL_SCANCODE_DELETE, kDelete},
    {SDL_SCANCODE_LGUI, kLeftWindows},
    {SDL_SCANCODE_RGUI, kRightWindows},
    {SDL_SCANCODE_APPLICATION, kMenu},
    {SDL_SCANCODE_PRINTSCREEN, kPrintScreen},
    {SDL_SCANCODE_PAUSE, kPause},
};

constexpr std::array<pc::ScanKey, SDL_NUM_SCANCODES> BuildTable() {
  // Value-initialised, so scancodes without an entry in the list hold a default ScanKey rather
  // than garbage.
  std::array<pc::ScanKey, SDL_NUM_SCANCODES> table{};
  // This runs during constant evaluation, where a scancode outside the array would stop the build
  // instead of writing out of bounds.
  for (const auto& [scancode, key] : kPositions) table[scancode] = key;
  return table;
}

// Being constexpr, the table is ready before any code runs and needs no initialisation order or
// locking.
constexpr std::array<pc::ScanKey, SDL_NUM_SCANCODES> kTable = BuildTable();

}  // namespace

pc::ScanKey KeyAt(SDL_Scancode scancode) {
  // Checked at both ends because the value indexes the array directly. SDL_NUM_SCANCODES is itself
  // one past the last valid index.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return kNone;
  return kTable[scancode];
}

// An unlisted scancode is not rejected here: its default entry is passed on like any other key.
std::vector<uint8_t> ScanCodeBytes(SDL_Scancode scancode, pc::KeyAction action) {
  return pc::ScanCodeBytes(KeyAt(scancode), action);
}

}  // namespace window

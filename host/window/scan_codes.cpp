#include "host/window/scan_codes.h"

#include <array>

namespace window {

namespace {

constexpr uint8_t kExtended = 0xE0;
constexpr uint8_t kBreakBit = 0x80;

struct Code {
  uint8_t make = 0;       // 0: no such key
  bool extended = false;  // sent after E0h
};

constexpr std::array<Code, SDL_NUM_SCANCODES> BuildTable() {
  std::array<Code, SDL_NUM_SCANCODES> t{};
  auto plain = [&t](SDL_Scancode s, uint8_t make) { t[s] = Code{make, false}; };
  auto grey = [&t](SDL_Scancode s, uint8_t make) { t[s] = Code{make, true}; };

  plain(SDL_SCANCODE_ESCAPE, 0x01);
  constexpr SDL_Scancode kDigits[] = {
      SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
      SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0};
  for (int i = 0; i < 10; ++i) plain(kDigits[i], static_cast<uint8_t>(0x02 + i));
  plain(SDL_SCANCODE_MINUS, 0x0C);
  plain(SDL_SCANCODE_EQUALS, 0x0D);
  plain(SDL_SCANCODE_BACKSPACE, 0x0E);
  plain(SDL_SCANCODE_TAB, 0x0F);
  // The letter rows as they lie on the board, left to right.
  constexpr SDL_Scancode kTop[] = {
      SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E,           SDL_SCANCODE_R,
      SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U,           SDL_SCANCODE_I,
      SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET};
  for (int i = 0; i < 12; ++i) plain(kTop[i], static_cast<uint8_t>(0x10 + i));
  plain(SDL_SCANCODE_RETURN, 0x1C);
  plain(SDL_SCANCODE_LCTRL, 0x1D);
  constexpr SDL_Scancode kHome[] = {
      SDL_SCANCODE_A, SDL_SCANCODE_S,         SDL_SCANCODE_D,          SDL_SCANCODE_F,
      SDL_SCANCODE_G, SDL_SCANCODE_H,         SDL_SCANCODE_J,          SDL_SCANCODE_K,
      SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE};
  for (int i = 0; i < 12; ++i) plain(kHome[i], static_cast<uint8_t>(0x1E + i));
  plain(SDL_SCANCODE_LSHIFT, 0x2A);
  plain(SDL_SCANCODE_BACKSLASH, 0x2B);
  constexpr SDL_Scancode kBottom[] = {
      SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C,     SDL_SCANCODE_V,      SDL_SCANCODE_B,
      SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH};
  for (int i = 0; i < 10; ++i) plain(kBottom[i], static_cast<uint8_t>(0x2C + i));
  plain(SDL_SCANCODE_RSHIFT, 0x36);
  plain(SDL_SCANCODE_KP_MULTIPLY, 0x37);
  plain(SDL_SCANCODE_LALT, 0x38);
  plain(SDL_SCANCODE_SPACE, 0x39);
  plain(SDL_SCANCODE_CAPSLOCK, 0x3A);
  for (int i = 0; i < 10; ++i) plain(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), 0x3B + i);
  plain(SDL_SCANCODE_NUMLOCKCLEAR, 0x45);
  plain(SDL_SCANCODE_SCROLLLOCK, 0x46);
  plain(SDL_SCANCODE_KP_7, 0x47);
  plain(SDL_SCANCODE_KP_8, 0x48);
  plain(SDL_SCANCODE_KP_9, 0x49);
  plain(SDL_SCANCODE_KP_MINUS, 0x4A);
  plain(SDL_SCANCODE_KP_4, 0x4B);
  plain(SDL_SCANCODE_KP_5, 0x4C);
  plain(SDL_SCANCODE_KP_6, 0x4D);
  plain(SDL_SCANCODE_KP_PLUS, 0x4E);
  plain(SDL_SCANCODE_KP_1, 0x4F);
  plain(SDL_SCANCODE_KP_2, 0x50);
  plain(SDL_SCANCODE_KP_3, 0x51);
  plain(SDL_SCANCODE_KP_0, 0x52);
  plain(SDL_SCANCODE_KP_PERIOD, 0x53);
  plain(SDL_SCANCODE_NONUSBACKSLASH, 0x56);
  plain(SDL_SCANCODE_F11, 0x57);
  plain(SDL_SCANCODE_F12, 0x58);

  grey(SDL_SCANCODE_KP_ENTER, 0x1C);
  grey(SDL_SCANCODE_RCTRL, 0x1D);
  grey(SDL_SCANCODE_KP_DIVIDE, 0x35);
  grey(SDL_SCANCODE_RALT, 0x38);
  grey(SDL_SCANCODE_HOME, 0x47);
  grey(SDL_SCANCODE_UP, 0x48);
  grey(SDL_SCANCODE_PAGEUP, 0x49);
  grey(SDL_SCANCODE_LEFT, 0x4B);
  grey(SDL_SCANCODE_RIGHT, 0x4D);
  grey(SDL_SCANCODE_END, 0x4F);
  grey(SDL_SCANCODE_DOWN, 0x50);
  grey(SDL_SCANCODE_PAGEDOWN, 0x51);
  grey(SDL_SCANCODE_INSERT, 0x52);
  grey(SDL_SCANCODE_DELETE, 0x53);
  grey(SDL_SCANCODE_LGUI, 0x5B);
  grey(SDL_SCANCODE_RGUI, 0x5C);
  grey(SDL_SCANCODE_APPLICATION, 0x5D);
  return t;
}

constexpr std::array<Code, SDL_NUM_SCANCODES> kTable = BuildTable();

}  // namespace

std::vector<uint8_t> ScanCodeBytes(SDL_Scancode scancode, KeyAction action) {
  const bool release = action == KeyAction::kRelease;
  // Pause sends one sequence when pressed, with the make and break of Ctrl and Num Lock in it,
  // and nothing when released; it does not repeat.
  if (scancode == SDL_SCANCODE_PAUSE) {
    if (action != KeyAction::kPress) return {};
    return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
  }
  // Print Screen is a fake left Shift and the keypad's * code, both after E0h.
  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (release) return {kExtended, 0xB7, kExtended, 0xAA};
    return {kExtended, 0x2A, kExtended, 0x37};
  }
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  const Code code = kTable[scancode];
  if (code.make == 0) return {};
  const uint8_t byte = release ? static_cast<uint8_t>(code.make | kBreakBit) : code.make;
  if (code.extended) return {kExtended, byte};
  return {byte};
}

}  // namespace window

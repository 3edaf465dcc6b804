#include "host/window/scan_codes.h"

#include <SDL_keyboard.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "host/window/key_router.h"

namespace window {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using Bytes = std::vector<uint8_t>;

// The bytes are in the order they are sent; an empty list means that the action sends nothing.
struct KeyCase {
  SDL_Scancode key;
  Bytes press, release;
};

TEST(ScanCodeBytesTest, MakeAndBreakCodesOfSet1) {
  // For a single code the release is the press with bit 7 set: 0x01 becomes 0x81. After an E0h
  // prefix only the code changes, so E0 48 becomes E0 C8. Print Screen presses two prefixed codes,
  // 2A then 37, and releases them in reverse, B7 then AA.
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_1, {0x02}, {0x82}},
      {SDL_SCANCODE_0, {0x0B}, {0x8B}},
      {SDL_SCANCODE_Q, {0x10}, {0x90}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_GRAVE, {0x29}, {0xA9}},
      {SDL_SCANCODE_M, {0x32}, {0xB2}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_F12, {0x58}, {0xD8}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},  // the keypad's up arrow: no prefix
      {SDL_SCANCODE_KP_2, {0x50}, {0xD0}},
      {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
      {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
      // The grey keys: E0h before each code.
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      // Pause has no release.
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      // Keys a PC keyboard does not have send nothing.
      {SDL_SCANCODE_F13, {}, {}},
      {SDL_SCANCODE_AUDIOPLAY, {}, {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    EXPECT_EQ(ScanCodeBytes(c.key, KeyAction::kPress), c.press);
    EXPECT_EQ(ScanCodeBytes(c.key, KeyAction::kRelease), c.release);
  }
}

TEST(ScanCodeBytesTest, RepeatSendsTheMakeCodeAgain) {
  EXPECT_THAT(ScanCodeBytes(SDL_SCANCODE_DOWN, KeyAction::kRepeat), ElementsAre(0xE0, 0x50));
  EXPECT_THAT(ScanCodeBytes(SDL_SCANCODE_RETURN, KeyAction::kRepeat), ElementsAre(0x1C));
  // The press of Pause already contains its break codes, 9D and C5, so holding the key adds
  // nothing.
  EXPECT_THAT(ScanCodeBytes(SDL_SCANCODE_PAUSE, KeyAction::kRepeat), IsEmpty());
}

// Two keys with the same make bytes could not be told apart by the program, so the walk over SDL's
// whole range fails on the second insert and names that key.
TEST(ScanCodeBytesTest, EveryMakeCodeBelongsToOneKey) {
  std::set<Bytes> seen;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const Bytes make = ScanCodeBytes(static_cast<SDL_Scancode>(s), KeyAction::kPress);
    // Keys without a code all give the same empty list and would count as duplicates.
    if (make.empty()) continue;
    EXPECT_TRUE(seen.insert(make).second) << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
    if (s != SDL_SCANCODE_PAUSE) {  // Pause ends in its own break
      // Bit 7 marks a release, so a make code has to end below 0x80.
      EXPECT_LT(make.back(), 0x80);
    }
  }
  EXPECT_GE(seen.size(), 101u);  // the whole 101-key keyboard
}

// The window's table and the platform's keyboard agree: every SDL position the table maps gives
// a key of the keyboard, and every key of the keyboard is at exactly one SDL position, so the
// window can type each key the PC has and no other.
TEST(ScanCodeBytesTest, TheWindowsTableAndThePcsKeyboardMapOntoEachOther) {
  std::map<pc::ScanKey, std::vector<SDL_Scancode>, bool (*)(pc::ScanKey, pc::ScanKey)> positions(
      [](pc::ScanKey a, pc::ScanKey b) {
        return std::pair(a.make, a.kind) < std::pair(b.make, b.kind);
      });
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const pc::ScanKey key = KeyAt(static_cast<SDL_Scancode>(s));
    if (key == pc::key::kNone) continue;
    EXPECT_NE(pc::CodeOf(key), "") << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
    positions[key].push_back(static_cast<SDL_Scancode>(s));
  }
  for (const pc::NamedKey& k : pc::KeyboardKeys()) {
    EXPECT_EQ(positions[k.key].size(), 1u) << k.code;
  }
  EXPECT_EQ(positions.size(), pc::KeyboardKeys().size());
}

// The modifier state is passed apart from the key, so a test has to keep mod in step with the
// modifiers it has pressed.
KeyInput Down(SDL_Scancode key, uint16_t mod = KMOD_NONE, bool repeat = false) {
  return KeyInput{key, true, repeat, mod};
}
KeyInput Up(SDL_Scancode key, uint16_t mod = KMOD_NONE) {
  return KeyInput{key, false, false, mod};
}

TEST(KeyRouterTest, OrdinaryKeysPassWithRepeats) {
  KeyRouter router;
  EXPECT_THAT(router.Route(Down(SDL_SCANCODE_DOWN)).bytes, ElementsAre(0xE0, 0x50));
  EXPECT_THAT(router.Route(Down(SDL_SCANCODE_DOWN, KMOD_NONE, true)).bytes,
              ElementsAre(0xE0, 0x50));
  EXPECT_THAT(router.Route(Up(SDL_SCANCODE_DOWN)).bytes, ElementsAre(0xE0, 0xD0));
}

TEST(KeyRouterTest, HotkeysNeverReachTheIntroNorDoTheirModifiers) {
  struct HotkeyCase {
    std::vector<SDL_Scancode> modifiers;
    uint16_t mod;
    SDL_Scancode key;
    Hotkey hotkey;
  };
  const HotkeyCase cases[] = {
      {{SDL_SCANCODE_LCTRL}, KMOD_LCTRL, SDL_SCANCODE_F5, Hotkey::kScreenshot},
      {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT},
       KMOD_LCTRL | KMOD_LALT,
       SDL_SCANCODE_F5,
       Hotkey::kVideo},
      {{SDL_SCANCODE_LCTRL}, KMOD_LCTRL, SDL_SCANCODE_F7, Hotkey::kVideo},
      {{SDL_SCANCODE_RCTRL}, KMOD_RCTRL, SDL_SCANCODE_F6, Hotkey::kSoundRecording},
      {{SDL_SCANCODE_LCTRL}, KMOD_LCTRL, SDL_SCANCODE_F8, Hotkey::kMute},
      {{SDL_SCANCODE_LCTRL}, KMOD_LCTRL, SDL_SCANCODE_F9, Hotkey::kQuit},
      {{SDL_SCANCODE_LCTRL}, KMOD_LCTRL, SDL_SCANCODE_F10, Hotkey::kRawFrames},
      {{SDL_SCANCODE_LALT}, KMOD_LALT, SDL_SCANCODE_PAUSE, Hotkey::kPause},
      {{SDL_SCANCODE_LALT}, KMOD_LALT, SDL_SCANCODE_RETURN, Hotkey::kFullScreen},
      {{SDL_SCANCODE_RALT}, KMOD_RALT, SDL_SCANCODE_KP_ENTER, Hotkey::kFullScreen},
  };
  for (const HotkeyCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    KeyRouter router;
    Bytes sent;
    uint16_t mod = KMOD_NONE;
    for (SDL_Scancode m : c.modifiers) {
      const Routed r = router.Route(Down(m, mod));
      sent.insert(sent.end(), r.bytes.begin(), r.bytes.end());
    }
    mod = c.mod;
    const Routed hot = router.Route(Down(c.key, mod));
    EXPECT_EQ(hot.hotkey, c.hotkey);
    EXPECT_EQ(router.Route(Down(c.key, mod, true)).hotkey, Hotkey::kNone);
    for (const Routed& r : {router.Route(Down(c.key, mod, true)), router.Route(Up(c.key, mod))}) {
      sent.insert(sent.end(), r.bytes.begin(), r.bytes.end());
    }
    for (SDL_Scancode m : c.modifiers) {
      const Routed r = router.Route(Up(m));
      sent.insert(sent.end(), r.bytes.begin(), r.bytes.end());
    }
    EXPECT_THAT(sent, IsEmpty());
    // The router is back to passing keys.
    EXPECT_THAT(router.Route(Down(SDL_SCANCODE_ESCAPE)).bytes, ElementsAre(0x01));
  }
}

TEST(KeyRouterTest, AModifierThatStartsNoHotkeyIsSentBeforeTheNextKey) {
  KeyRouter router;
  EXPECT_THAT(router.Route(Down(SDL_SCANCODE_LCTRL)).bytes, IsEmpty());
  const Routed c = router.Route(Down(SDL_SCANCODE_C, KMOD_LCTRL));
  EXPECT_EQ(c.hotkey, Hotkey::kNone);
  // The withheld Ctrl, 0x1D, comes out ahead of C, 0x2E, in the same result, so the program
  // already has Ctrl down when C arrives.
  EXPECT_THAT(c.bytes, ElementsAre(0x1D, 0x2E));
  EXPECT_THAT(router.Route(Up(SDL_SCANCODE_C, KMOD_LCTRL)).bytes, ElementsAre(0xAE));
  // Ctrl's press has gone out by now, so only its break code is left to send.
  EXPECT_THAT(router.Route(Up(SDL_SCANCODE_LCTRL)).bytes, ElementsAre(0x9D));
}

TEST(KeyRouterTest, AModifierPressedAloneArrivesWithItsRelease) {
  KeyRouter router;
  EXPECT_THAT(router.Route(Down(SDL_SCANCODE_LALT)).bytes, IsEmpty());
  EXPECT_THAT(router.Route(Down(SDL_SCANCODE_LALT, KMOD_LALT, true)).bytes, IsEmpty());
  // The press stayed held back through the repeat, so the release delivers both: 0x38, then 0x38
  // with bit 7 set, 0xB8.
  EXPECT_THAT(router.Route(Up(SDL_SCANCODE_LALT)).bytes, ElementsAre(0x38, 0xB8));
}

TEST(KeyRouterTest, FunctionKeysWithoutTheirModifierReachTheIntro) {
  KeyRouter router;
  EXPECT_THAT(router.Route(Down(SDL_SCANCODE_F5)).bytes, ElementsAre(0x3F));
  EXPECT_THAT(router.Route(Up(SDL_SCANCODE_F5)).bytes, ElementsAre(0xBF));
  EXPECT_THAT(router.Route(Down(SDL_SCANCODE_RETURN)).bytes, ElementsAre(0x1C));
  EXPECT_EQ(HotkeyFor(SDL_SCANCODE_F7, KMOD_LALT), Hotkey::kNone);
  EXPECT_EQ(HotkeyFor(SDL_SCANCODE_F11, KMOD_LCTRL), Hotkey::kNone);
  EXPECT_EQ(HotkeyFor(SDL_SCANCODE_F10, KMOD_NONE), Hotkey::kNone);
  EXPECT_EQ(HotkeyFor(SDL_SCANCODE_PAUSE, KMOD_NONE), Hotkey::kNone);
}

}  // namespace
}  // namespace window

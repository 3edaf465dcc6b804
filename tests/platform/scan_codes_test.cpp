#include "platform/scan_codes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pc {
namespace {

using testing::IsEmpty;
using Bytes = std::vector<uint8_t>;

// Set 1 as the keyboard's documentation lists it, one row per kind of key.
TEST(ScanCodesTest, KeysByPositionSendTheirSet1Bytes) {
  struct Case {
    const char* code;
    Bytes press, repeat, release;
  };
  const Case cases[] = {
      {"Escape", {0x01}, {0x01}, {0x81}},
      {"Digit0", {0x0B}, {0x0B}, {0x8B}},
      {"KeyA", {0x1E}, {0x1E}, {0x9E}},
      {"Backquote", {0x29}, {0x29}, {0xA9}},
      {"IntlBackslash", {0x56}, {0x56}, {0xD6}},
      {"F12", {0x58}, {0x58}, {0xD8}},
      {"Numpad8", {0x48}, {0x48}, {0xC8}},  // the keypad's up arrow: no prefix
      {"ArrowUp", {0xE0, 0x48}, {0xE0, 0x48}, {0xE0, 0xC8}},
      {"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"ControlRight", {0xE0, 0x1D}, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {"MetaLeft", {0xE0, 0x5B}, {0xE0, 0x5B}, {0xE0, 0xDB}},
      {"PrintScreen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ScanKey key = KeyByCode(c.code);
    EXPECT_EQ(ScanCodeBytes(key, KeyAction::kPress), c.press);
    EXPECT_EQ(ScanCodeBytes(key, KeyAction::kRepeat), c.repeat);
    EXPECT_EQ(ScanCodeBytes(key, KeyAction::kRelease), c.release);
  }
}

TEST(ScanCodesTest, UnknownPositionsAreNoKeyAndSendNothing) {
  for (const char* code : {"", "keya", "F13", "Fn", "ArrowUp "}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(KeyByCode(code), key::kNone);
  }
  EXPECT_THAT(ScanCodeBytes(key::kNone, KeyAction::kPress), IsEmpty());
  EXPECT_THAT(ScanCodeBytes(key::kNone, KeyAction::kRelease), IsEmpty());
}

// A program that reads port 60h tells keys apart only by their bytes: no two keys may share
// them, and no make sequence may hold a break code (other than Pause, which has no release).
TEST(ScanCodesTest, EveryKeyHasItsOwnNameAndBytes) {
  std::set<std::string_view> names;
  std::set<Bytes> makes;
  for (const NamedKey& k : KeyboardKeys()) {
    SCOPED_TRACE(std::string(k.code));
    EXPECT_TRUE(names.insert(k.code).second);
    EXPECT_EQ(KeyByCode(k.code), k.key);
    EXPECT_EQ(CodeOf(k.key), k.code);
    const Bytes make = ScanCodeBytes(k.key, KeyAction::kPress);
    ASSERT_FALSE(make.empty());
    EXPECT_TRUE(makes.insert(make).second);
    if (k.key != key::kPause) {
      EXPECT_LT(make.back(), kBreakBit);
    }
    if (k.key.kind == ScanKey::Kind::kPlain || k.key.kind == ScanKey::Kind::kGrey) {
      EXPECT_EQ(ScanCodeBytes(k.key, KeyAction::kRelease).back(), BreakCode(make.back()));
    }
  }
  // The 101-key board, its 102nd key and the three Windows keys.
  EXPECT_EQ(names.size(), 105u);
}

}  // namespace
}  // namespace pc

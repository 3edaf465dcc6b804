#include "host/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::KeyEvent;
using host::ParseKeyScript;
using Events = std::vector<KeyEvent>;

TEST(KeyScriptTest, NamesBecomeScanCodes) {
  struct Case {
    const char* script;
    Events events;
  };
  const Case cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"10:Enter", {{10, {0x1C}}, {13, {0x9C}}}},
      {"1:esc", {{1, {0x01}}, {4, {0x81}}}},
      {"2:SPACE+", {{2, {0x39}}}},
      {"2:Space-", {{2, {0xB9}}}},
      {"5:Up", {{5, {0xE0, 0x48}}, {8, {0xE0, 0xC8}}}},
      {"5:down+ 6:Left+ 7:right-", {{5, {0xE0, 0x50}}, {6, {0xE0, 0x4B}}, {7, {0xE0, 0xCD}}}},
      {"3:a+ 3:Z+ 3:q+ 3:m+", {{3, {0x1E}}, {3, {0x2C}}, {3, {0x10}}, {3, {0x32}}}},
      {"4:1+ 4:9+ 4:0+", {{4, {0x02}}, {4, {0x0A}}, {4, {0x0B}}}},
      {"6:0x2a 6:0XfF 6:0x7", {{6, {0x2A}}, {6, {0xFF}}, {6, {0x07}}}},
      {"# a comment\n2:Space+ # to the line's end 9:Esc\n#\n3:Space- #",
       {{2, {0x39}}, {3, {0xB9}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseKeyScript(c.script), c.events) << c.script;
}

TEST(KeyScriptTest, EventsAreSortedByFrameAndKeepScriptOrderWithinOne) {
  // Up's release and Down's press fall on frame 13: the release goes first.
  EXPECT_EQ(ParseKeyScript("20:Esc 10:Up 13:Down"), (Events{{10, {0xE0, 0x48}},
                                                            {13, {0xE0, 0xC8}},
                                                            {13, {0xE0, 0x50}},
                                                            {16, {0xE0, 0xD0}},
                                                            {20, {0x01}},
                                                            {23, {0x81}}}));
}

TEST(KeyScriptTest, BadItemsAreRejectedWithTheirText) {
  for (const char* script :
       {"Enter", "10", ":Enter", "x:Enter", "-1:Enter", "0:Enter", "5:", "5:Foo", "5:F1", "5:0x",
        "5:0x123", "5:0xZZ", "5:0x1C+", "5:Enter+-", "5:+", "10:Enter 11:Nope", "5:Esc#",
        "99999999999999999999999:Esc", "18446744073709551615:Esc"}) {
    try {
      ParseKeyScript(script);
      ADD_FAILURE() << "accepted " << script;
    } catch (const host::KeyScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("key '"), std::string::npos) << e.what();
    }
  }
}

// What a recording writes reads back as the same bytes at the same retrace: named keys by
// name, a grey key's E0h together with its code, anything else byte by byte.
TEST(KeyScriptTest, ItemsOfBytesReadBackAsTheSameBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* items;
  };
  const Case cases[] = {
      {{}, ""},
      {{0x1C, 0x9C}, "7:Enter+\n7:Enter-\n"},
      {{0xE0, 0x48, 0xE0, 0xC8}, "7:Up+\n7:Up-\n"},
      {{0x1E, 0x0B, 0x39, 0x01, 0x81}, "7:A+\n7:0+\n7:Space+\n7:Esc+\n7:Esc-\n"},
      // Keys the script has no name for (Shift, keypad Enter, Pause) and a lone prefix.
      {{0x2A, 0xAA}, "7:0x2A\n7:0xAA\n"},
      {{0xE0, 0x1C}, "7:0xE0\n7:Enter+\n"},
      {{0xE1, 0x1D, 0x45}, "7:0xE1\n7:0x1D\n7:0x45\n"},
      {{0x48, 0xE0}, "7:0x48\n7:0xE0\n"},
  };
  for (const Case& c : cases) {
    const std::string items = host::KeyScriptItems(7, c.bytes);
    EXPECT_EQ(items, c.items);
    std::vector<uint8_t> read;
    for (const KeyEvent& event : ParseKeyScript(items)) {
      EXPECT_EQ(event.frame, 7u) << items;
      read.insert(read.end(), event.bytes.begin(), event.bytes.end());
    }
    EXPECT_EQ(read, c.bytes) << items;
  }
  // Every byte value, each on its own.
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::vector<uint8_t> one{static_cast<uint8_t>(byte)};
    const Events read = ParseKeyScript(host::KeyScriptItems(123456, one));
    ASSERT_EQ(read.size(), 1u) << byte;
    EXPECT_EQ(read[0], (KeyEvent{123456, one})) << byte;
  }
}

}  // namespace

// Code page 437: the console's bytes as UTF-8, and the glyph the font generator picks for each.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(Cp437Test, ConsoleBytesAsUtf8) {
  const std::pair<uint8_t, const char*> cases[] = {
      {'A', "A"},       {'~', "~"},       {0x07, "\a"},     {0x08, "\b"},     {0x09, "\t"},
      {0x0A, "\n"},     {0x0D, "\r"},     {0x00, " "},      {0x01, "\u263A"}, {0x1B, "\u2190"},
      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x82, "\u00E9"}, {0x9E, "\u20A7"}, {0xB0, "\u2591"},
      {0xC4, "\u2500"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFB, "\u221A"}, {0xFF, "\u00A0"},
  };
  for (const auto& [byte, wanted] : cases) {
    std::string text;
    pc::AppendCp437(text, byte);
    EXPECT_EQ(text, wanted) << +byte;
  }
}

TEST(Cp437Test, ControlBytesOnScreenAreTheRomFontsSymbols) {
  // The console keeps 07h-0Dh's meaning; the screen shows every byte as a glyph.
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, U' '},      {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {'A', U'A'},       {0x7F, U'\u2302'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : cases) EXPECT_EQ(pc::Cp437ToUnicode(byte), glyph) << +byte;
}

}  // namespace

// The text screen as it is seen: the 80x25 cells at B800h (character, attribute) drawn with an
// 8x16 font into a 640x400 picture of DAC indices. The font is Debian's console font
// Uni2-VGA16 (package console-setup-linux), read at run time and indexed by code page 437.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace pc {

inline constexpr int kTextColumns = 80, kTextRows = 25;
inline constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
inline constexpr int kTextPixelWidth = kTextColumns * kGlyphWidth;  // 640
inline constexpr int kTextPixelHeight = kTextRows * kGlyphHeight;   // 400
inline constexpr const char* kConsoleFontPath = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";

// One glyph per code page 437 byte: 16 rows, the leftmost pixel in bit 7.
struct TextFont {
  std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};
};

// The code point that code page 437 byte b shows on a VGA text screen (0 is shown blank).
char32_t Cp437ToUnicode(uint8_t b);

// Reads a gzip-compressed (or plain) PSF1 or PSF2 font of 8x16 glyphs with a Unicode table
// and picks the glyph of every code page 437 byte; a code point missing from the font gets
// the font's U+FFFD, else its '?'. Throws std::runtime_error when the file is absent or is
// not such a font.
TextFont LoadTextFont(const std::filesystem::path& path);
// The console font, loaded on first use from kConsoleFontPath.
const TextFont& ConsoleFont();

// Draws 80x25 cells (character then attribute) into kTextPixelWidth x kTextPixelHeight pixels.
// Attribute bits 0-3 select the foreground, bits 4-6 the background; bit 7 (blink) shows the
// character steadily. Each colour becomes the DAC index the attribute controller maps it to.
void RenderText(const uint8_t* cells, const TextFont& font, uint8_t* pixels);

}  // namespace pc

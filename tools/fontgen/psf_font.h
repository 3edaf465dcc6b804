// Reads a PSF console font (PSF1 or PSF2, gzip-compressed or plain) with a Unicode table and
// picks the glyph that shows each code page 437 byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fontgen {

// 256 glyphs of 8 pixels by height rows, glyph b for code page 437 byte b; each row is one
// byte with the leftmost pixel in bit 7.
struct Cp437Font {
  int height = 0;
  std::vector<uint8_t> rows;  // 256 * height bytes
};

// Picks the glyphs out of the bytes of a PSF font of 8 x height glyphs; a code point missing
// from the font gets the font's U+FFFD, else its '?', else its glyph 0. Throws
// std::runtime_error saying what is wrong when the bytes are not such a font.
Cp437Font Cp437FontFromPsf(const std::vector<uint8_t>& psf, int height);

// Reads the font file at path (gzip or plain) and picks its glyphs as Cp437FontFromPsf does.
// Throws std::runtime_error naming the file when it is absent, unreadable or not such a font.
Cp437Font LoadCp437Font(const std::filesystem::path& path, int height);

}  // namespace fontgen

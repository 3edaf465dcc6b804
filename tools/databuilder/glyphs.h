// The font's 64 glyphs from their text art.
//
// The art file has "shade C0 ... C7" (the body colour of each of the eight glyph rows),
// "shadow C" (the drop shadow, one pixel right and down), "colour L C" (the letter L stands
// for colour C), and per glyph a line "glyph N label" followed by eight lines of eight
// characters: '.' transparent, ',' transparent where no shadow falls, 'X' body, or a letter
// from the colour lines.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace databuilder {

using Glyph = std::array<std::array<uint8_t, 8>, 8>;  // [row][column], FFh transparent
using Font = std::array<Glyph, 64>;

Font ReadFont(const std::filesystem::path& source);

}  // namespace databuilder

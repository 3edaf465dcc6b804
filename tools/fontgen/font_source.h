// Writes fonts as a C++ source of platform's glyph arrays (platform/fonts.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/fontgen/psf_font.h"

namespace fontgen {

struct FontDefinition {
  std::string variable;  // the name platform/fonts.h declares, e.g. kTextFont
  std::string origin;    // where the glyphs came from, for the file's comment
  Cp437Font font;
};

// One pc::Font<height> constant per definition, a row of hexadecimal bytes per glyph.
void WriteFontSource(std::ostream& out, const std::vector<FontDefinition>& fonts);

}  // namespace fontgen

/*
 * Prints each font as one C++ array constant in namespace pc, its glyphs in byte order from 00h to
 * FFh.
 */
#include "tools/fontgen/font_source.h"

#include <cstdio>

namespace fontgen {

void WriteFontSource(std::ostream& out, const std::vector<FontDefinition>& fonts) {
  out << "// Made by the build's font generator (tools/fontgen); not to be edited.\n";
  for (const FontDefinition& f : fonts) out << "// " << f.variable << ": " << f.origin << "\n";
  out << "#include \"platform/fonts.h\"\n\nnamespace pc {\n";
  for (const FontDefinition& f : fonts) {
    out << "\nconst Font<" << f.font.height << "> " << f.variable << " = {{{\n";
    for (int b = 0; b < 256; ++b) {
      out << "    {{";
      for (int y = 0; y < f.font.height; ++y) {
        char hex[8];
        // Row y of glyph b sits at b * height + y, so at height 16 glyph 41h starts at byte 1040;
        // rows must hold 256 * height bytes.
        std::snprintf(hex, sizeof hex, "%s0x%02X", y ? ", " : "",
                      f.font.rows[b * f.font.height + y]);
        out << hex;
      }
      char index[16];
      std::snprintf(index, sizeof index, "}},  // %02Xh\n", b);
      out << index;
    }
    out << "}}};\n";
  }
  out << "\n}  // namespace pc\n";
}

}  // namespace fontgen

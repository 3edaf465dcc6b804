// fontgen OUTPUT.cpp TEXT_FONT GRAPHICS_FONT: the 8x16 font of the text screen and the 8x8
// font of the graphics modes' characters, from two PSF console fonts, as a C++ source. The
// output is written whole or not at all, so a failed run leaves no half file for the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "tools/fontgen/font_source.h"
#include "tools/fontgen/psf_font.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: fontgen OUTPUT.cpp TEXT_FONT.psf.gz GRAPHICS_FONT.psf.gz\n";
    return 2;
  }
  const std::filesystem::path output = argv[1];
  try {
    const std::vector<fontgen::FontDefinition> fonts = {
        {"kTextFont", std::filesystem::path(argv[2]).filename().string(),
         fontgen::LoadCp437Font(argv[2], 16)},
        {"kGraphicsFont", std::filesystem::path(argv[3]).filename().string(),
         fontgen::LoadCp437Font(argv[3], 8)},
    };
    std::filesystem::path partial = output;
    partial += ".partial";
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      fontgen::WriteFontSource(out, fonts);
      out.close();
      if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, output);
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

/*
 * Reads the palette source into three bytes per colour index and passes finished pictures to the
 * PCX writer. Palette lines are applied in order, so a later line replaces what an earlier one put
 * in the same entry, and entries that no line names stay black.
 */
#include "tools/databuilder/picture.h"

#include <cmath>
#include <string>

#include "tools/databuilder/source_text.h"
#include "tools/pcx/pcx_writer.h"

namespace databuilder {
namespace {

std::array<double, 3> Colour(const SourceLine& at, const std::string& hex) {
  // Checked first because std::stol would also take a sign or a 0x prefix. "FF8000" then gives
  // 255, 128 and 0.
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw SourceError(at, "\"" + hex + "\" is not a colour RRGGBB");
  const long v = std::stol(hex, nullptr, 16);
  return {double(v >> 16 & 0xFF), double(v >> 8 & 0xFF), double(v & 0xFF)};
}

}  // namespace

std::array<uint8_t, 768> ReadPalette(const std::filesystem::path& source) {
  std::array<uint8_t, 768> palette{};
  auto put = [&](int index, const std::array<double, 3>& rgb) {
    for (int k = 0; k < 3; ++k) palette[3 * index + k] = static_cast<uint8_t>(std::lround(rgb[k]));
  };
  for (const SourceLine& line : ReadSourceLines(source)) {
    const auto words = SplitWords(line.text);
    if (words[0] == "set" && words.size() == 3) {
      put(ParseInt(line, words[1], 0, 255), Colour(line, words[2]));
    } else if (words[0] == "ramp" && words.size() >= 5) {
      const int first = ParseInt(line, words[1], 0, 255);
      // last is at least first + 1, so the division below is never by zero.
      const int last = ParseInt(line, words[2], first + 1, 255);
      std::vector<std::array<double, 3>> stops;
      for (size_t i = 3; i < words.size(); ++i) stops.push_back(Colour(line, words[i]));
      for (int index = first; index <= last; ++index) {
        // The position among the stops, from 0 to their count less one. With a ramp from 10 to 14
        // and three stops, index 11 is at 0.5, halfway between the first two.
        const double pos = double(index - first) / (last - first) * (stops.size() - 1);
        // At index last, pos is the final stop itself. Holding lo one below it keeps lo + 1 in
        // range, and f = 1 then gives exactly that stop.
        const size_t lo = std::min(static_cast<size_t>(pos), stops.size() - 2);
        const double f = pos - lo;
        std::array<double, 3> rgb;
        for (int k = 0; k < 3; ++k) rgb[k] = stops[lo][k] * (1 - f) + stops[lo + 1][k] * f;
        put(index, rgb);
      }
    } else {
      throw SourceError(line, "expected \"set INDEX RRGGBB\" or \"ramp FIRST LAST RRGGBB...\"");
    }
  }
  return palette;
}

std::vector<uint8_t> WritePcx(const Picture& picture) {
  return pcx::Write(kWidth, kHeight, picture.pixels, picture.palette);
}

}  // namespace databuilder

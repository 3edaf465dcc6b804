// The bar of messages above the picture: what the machine explains, in the text screen's 8x16
// font, light grey on dark grey, word-wrapped to the window's width. The picture is laid out in
// the window below it, so the bar never covers any of the 4:3 picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window/geometry.h"

namespace window {

struct BarImage {
  Size size;                   // 0x0 without messages
  std::vector<uint32_t> argb;  // 0xAARRGGBB, size.w pixels a row
};

// The rows lines take at columns characters a row: each line wrapped at spaces (a word longer
// than a row is cut), a line of its own for each. At most max_rows rows; the last one ends in
// "..." when lines did not fit.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int columns,
                                   int max_rows);

// The bar for lines in a window width pixels wide and height pixels high: as many rows as the
// lines take, up to a third of the window's height. Empty without lines.
BarImage PaintBar(const std::vector<std::string>& lines, int width, int height);

// Where the picture goes in an output with a bar of bar_height pixels at its top: laid out in
// the rest of the output, as LayOut lays it out there.
Layout LayOutBelowBar(Size picture, Size output, ScalingMode mode, int bar_height);

}  // namespace window

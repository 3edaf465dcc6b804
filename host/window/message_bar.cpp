/*
 * Turns messages into a bar of pixels and places the picture under it. PaintBar derives a column
 * and row budget from the window's size, has WrapLines break the text to fit, and sizes the bar by
 * the rows that come back. The height of that bar is what LayOutBelowBar takes off the output
 * before laying out the picture.
 */
#include "host/window/message_bar.h"

#include <algorithm>

#include "platform/fonts.h"

namespace window {

namespace {

constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
constexpr int kPadding = 4;  // pixels around the text
constexpr uint32_t kBackground = 0xFF303030u, kInk = 0xFFE0E0E0u;
constexpr const char* kMore = "...";

}  // namespace

std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int columns,
                                   int max_rows) {
  std::vector<std::string> rows;
  // With this check max_rows is at least 1, so rows has a last element whenever cut is set.
  if (columns <= 0 || max_rows <= 0) return rows;
  const auto width = static_cast<size_t>(columns);
  bool cut = false;
  for (const std::string& line : lines) {
    std::string rest = line;
    while (!rest.empty()) {
      if (rows.size() == static_cast<size_t>(max_rows)) {
        cut = true;
        break;
      }
      size_t take = rest.size();
      if (take > width) {
        // The search includes index width, so a word that exactly fills the row stays whole: at
        // width 5, "hello world" breaks at index 5 into "hello" and "world".
        const size_t space = rest.rfind(' ', width);
        take = space == std::string::npos || space == 0 ? width : space;
      }
      rows.push_back(rest.substr(0, take));
      const size_t next = rest.find_first_not_of(' ', take);
      rest = next == std::string::npos ? std::string() : rest.substr(next);
    }
    if (cut) break;
  }
  if (cut) {
    std::string& last = rows.back();
    const size_t more = std::string(kMore).size();
    // At width 10 a last row "abcdefghij" becomes "abcdefg...". At width 3 or less only dots
    // remain, trimmed to the width.
    last = (width > more ? last.substr(0, std::min(last.size(), width - more)) : "") + kMore;
    last.resize(std::min(last.size(), width));
  }
  return rows;
}

BarImage PaintBar(const std::vector<std::string>& lines, int width, int height) {
  BarImage bar;
  if (lines.empty() || width <= 2 * kPadding) return bar;
  const int columns = (width - 2 * kPadding) / kGlyphWidth;
  // A 480 pixel high window gives (160 - 8) / 16 = 9 rows. A very low one still gets one row.
  const int max_rows = std::max(1, (height / 3 - 2 * kPadding) / kGlyphHeight);
  const std::vector<std::string> rows = WrapLines(lines, columns, max_rows);
  if (rows.empty()) return bar;
  bar.size = Size{width, static_cast<int>(rows.size()) * kGlyphHeight + 2 * kPadding};
  bar.argb.assign(static_cast<size_t>(bar.size.w) * bar.size.h, kBackground);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      // The cast keeps characters above 127 from becoming negative indices.
      const auto& glyph = pc::kTextFont.glyphs[static_cast<uint8_t>(rows[r][c])];
      const int x0 = kPadding + static_cast<int>(c) * kGlyphWidth;
      const int y0 = kPadding + static_cast<int>(r) * kGlyphHeight;
      for (int y = 0; y < kGlyphHeight; ++y) {
        uint32_t* out = &bar.argb[static_cast<size_t>(y0 + y) * bar.size.w + x0];
        for (int x = 0; x < kGlyphWidth; ++x) {
          // Bit 7 is the glyph's leftmost pixel.
          if (glyph[y] >> (7 - x) & 1) out[x] = kInk;
        }
      }
    }
  }
  return bar;
}

Layout LayOutBelowBar(Size picture, Size output, ScalingMode mode, int bar_height) {
  // At least one row is left for the picture, even when the bar is as high as the output.
  const int below = std::max(1, output.h - bar_height);
  Layout layout = LayOut(picture, Size{output.w, below}, mode);
  layout.dest.y += output.h - below;
  return layout;
}

}  // namespace window

/*
 * Paints two palette-index pictures, taking their colours and positions from text files in one
 * directory. The menu picture is layered: a flat fill, the perspective floor with a glow above it,
 * the stars, then the logo. The stages share the horizon, glow and title settings instead of
 * inspecting pixels, so the stars keep out of the title's box before the logo exists. The sprite
 * sheet lays a font's glyphs on a fixed grid and reuses them for a label.
 */
#include "tools/databuilder/pictures.h"

#include <algorithm>
#include <cmath>

#include "tools/databuilder/glyphs.h"
#include "tools/databuilder/logo.h"
#include "tools/databuilder/settings.h"

namespace databuilder {
namespace {

// Fixed-seed generator for the star positions.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  // Takes the state's upper 16 bits modulo n, so n must be above 0.
  int Below(int n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(n));
  }

 private:
  uint32_t state_;
};

// f runs from 0 (range.first) to 1 (range.second) and is clamped outside that; the range may
// descend. 16:31 at 0.5 is 23.5, which rounds to 24.
uint8_t Blend(std::pair<int, int> range, double f) {
  const double c = range.first + std::clamp(f, 0.0, 1.0) * (range.second - range.first);
  return static_cast<uint8_t>(std::lround(c));
}

// A floor of lines running to the horizon's centre, in perspective.
void DrawFloor(Picture& p, const Settings& s) {
  const int horizon = s.Int("space", "horizon");
  const auto floor = s.Range("floor", "colours");
  const auto lines = s.Range("grid", "colours");
  const double spacing = s.Int("grid", "spacing"), depth = s.Int("grid", "depth") / 100.0;
  const double focal = kHeight - horizon;
  for (int y = horizon; y < kHeight; ++y) {
    // The half row keeps the divisor above zero: the horizon row itself gets z = 2 * focal.
    const double below = y - horizon + 0.5;
    const double z = focal / below;  // 1 at the bottom row, growing towards the horizon
    const double fade = 1.0 - std::min(1.0, (z - 1.0) / 7.0);
    for (int x = 0; x < kWidth; ++x) {
      const double world_x = (x - 159.5) * z / spacing;
      const double across = std::abs(world_x - std::round(world_x)) / z * spacing;
      // A row's depth is focal / row, so a depth difference becomes rows by multiplying by focal /
      // z squared.
      const double along = std::abs(z / depth - std::round(z / depth)) * depth / z * focal / z;
      // Lines closer together than a few pixels fade, so the distance does not shimmer.
      const double across_gap = std::min(1.0, spacing / z / 4.0);
      const double along_gap = std::min(1.0, focal * depth / (z * z) / 4.0);
      const double line = std::max((1.0 - across / 1.2) * across_gap, (1.0 - along) * along_gap);
      uint8_t c = Blend(floor, below / focal);
      if (line > 0.0) c = Blend(lines, line * fade);
      p.at(x, y) = c;
    }
  }
  const auto glow = s.Range("glow", "colours");
  const int glow_rows = s.Int("glow", "rows");
  // The strongest glow falls on the row just above the horizon; with 0 rows the division is never
  // reached.
  for (int i = 0; i < glow_rows; ++i)
    for (int x = 0; x < kWidth; ++x)
      p.at(x, horizon - glow_rows + i) = Blend(glow, (i + 1.0) / glow_rows);
}

void DrawStars(Picture& p, const Settings& s) {
  Random random(static_cast<uint32_t>(s.Int("stars", "seed")));
  const auto colours = s.Range("stars", "colours");
  const int bottom = s.Int("space", "horizon") - s.Int("glow", "rows") - 1;
  const int left = s.Int("title", "left"), right = s.Int("title", "right");
  const int top = s.Int("title", "top"), low = s.Int("title", "bottom");
  for (int n = s.Int("stars", "count"); n > 0; --n) {
    // Position and brightness are drawn before the title test, so moving the title box leaves the
    // other stars where they were. A skipped star is not replaced.
    const int x = random.Below(kWidth), y = random.Below(bottom);
    const int bright = random.Below(colours.second - colours.first + 1);
    if (x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= low + 1) continue;
    p.at(x, y) = static_cast<uint8_t>(colours.first + bright);
    // The brightest stars get a small cross.
    if (bright * 4 < 3 * (colours.second - colours.first)) continue;
    // With colours 20:27 only brightness 6 and 7 get here; 7 gives arms of colour 23.
    const uint8_t dim = static_cast<uint8_t>(colours.first + bright / 2);
    if (x > 0 && x < kWidth - 1 && y > 0 && y < bottom - 1) {
      // The star's whole 3 by 3 box must clear the title box and its one-pixel border.
      if (x - 1 > right + 1 || x + 1 < left - 1 || y + 1 < top - 1 || y - 1 > low + 1)
        p.at(x - 1, y) = p.at(x + 1, y) = p.at(x, y - 1) = p.at(x, y + 1) = dim;
    }
  }
}

// keep_clear also writes the kClear pixels; without it they leave the picture as it was.
void DrawGlyph(Picture& p, const Glyph& g, int x, int y, bool keep_clear) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (keep_clear || g[r][c] != kClear) p.at(x + c, y + r) = g[r][c];
}

}  // namespace

Picture BuildMenuPicture(const std::filesystem::path& gfx_dir) {
  const Settings settings(gfx_dir / "menu.txt");
  Picture p;
  p.palette = ReadPalette(gfx_dir / "palette.txt");
  p.pixels.fill(static_cast<uint8_t>(settings.Int("space", "colour")));
  DrawFloor(p, settings);
  DrawStars(p, settings);
  DrawLogo(p, ReadLogoMask(gfx_dir / "logo.txt"), settings);
  return p;
}

Picture BuildSpriteSheet(const std::filesystem::path& gfx_dir) {
  const Settings settings(gfx_dir / "sheet.txt");
  const Font font = ReadFont(gfx_dir / "font.txt");
  Picture p;
  p.palette = ReadPalette(gfx_dir / "palette.txt");
  p.pixels.fill(static_cast<uint8_t>(settings.Int("sheet", "background")));
  // A frame around the glyph square, then the glyphs on their cells, transparent included.
  const uint8_t frame = static_cast<uint8_t>(settings.Int("sheet", "frame"));
  // The glyph square covers columns 32 to 95 and rows 80 to 143, which leaves a one-pixel gap
  // inside the frame.
  for (int x = 30; x <= 97; ++x) p.at(x, 78) = p.at(x, 145) = frame;
  for (int y = 78; y <= 145; ++y) p.at(30, y) = p.at(97, y) = frame;
  for (int k = 0; k < 64; ++k) DrawGlyph(p, font[k], 32 + 8 * (k % 8), 80 + 8 * (k / 8), true);
  // The sheet's label, written with its own glyphs: K V T and the pulse frames.
  const int label[] = {10, 21, 19, 47, 48, 49, 50, 51, 53, 54};
  // Glyphs 8 wide step by 7, so neighbours share a column; skipping clear pixels keeps the earlier
  // glyph's edge.
  for (int i = 0; i < 10; ++i) DrawGlyph(p, font[label[i]], 120 + 7 * i, 80, false);
  return p;
}

}  // namespace databuilder

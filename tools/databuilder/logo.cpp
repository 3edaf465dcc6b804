/*
 * Makes the title logo in two steps: ReadLogoMask joins the letters side by side and scales them
 * into a mask, and DrawLogo colours the title rectangle from that mask. Each pixel's colour is
 * decided by looking at the mask around it, in the order letter, outline, shadow, background. The
 * picture is never read back, and pixels that belong to none of these are set to kClear.
 */
#include "tools/databuilder/logo.h"

#include <algorithm>

#include "tools/databuilder/source_text.h"

namespace databuilder {

std::vector<std::vector<bool>> ReadLogoMask(const std::filesystem::path& source) {
  int sx = 1, sy = 1, gap = 1, rows = 0;
  std::vector<std::string> art;  // unscaled rows of the whole word
  const auto lines = ReadSourceLines(source);
  for (size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    const auto words = SplitWords(line.text);
    if (words[0] == "scale" && words.size() == 3) {
      sx = ParseInt(line, words[1], 1, 16);
      sy = ParseInt(line, words[2], 1, 16);
    } else if (words[0] == "gap" && words.size() == 2) {
      gap = ParseInt(line, words[1], 0, 8);
    } else if (words[0] == "rows" && words.size() == 2) {
      rows = ParseInt(line, words[1], 1, 32);
      // Starts the word afresh with empty rows, so the letters must follow this line.
      art.assign(rows, "");
    } else if (words[0] == "letter" && words.size() == 2) {
      if (rows == 0) throw SourceError(line, "rows comes before the letters");
      if (i + rows >= lines.size())
        throw SourceError(line, "a letter has " + std::to_string(rows) + " rows");
      size_t width = 0;
      for (int r = 0; r < rows; ++r) {
        const SourceLine& a = lines[++i];
        if (a.text.find_first_not_of(".X") != std::string::npos)
          throw SourceError(a, "letter art is made of '.' and 'X'");
        // Equal widths within each letter keep the rows of art equally long; the scaling below
        // takes the width from art[0] and indexes the other rows with it.
        if (r > 0 && a.text.size() != width)
          throw SourceError(a, "rows of a letter differ in width");
        width = a.text.size();
        // The gap goes in only when a letter is already there, so the word has no empty columns in
        // front.
        if (!art[r].empty()) art[r] += std::string(gap, '.');
        art[r] += a.text;
      }
    } else {
      throw SourceError(line, "expected scale, gap, rows or letter");
    }
  }
  if (art.empty() || art[0].empty()) throw SourceError(source.string(), "no letters");
  std::vector<std::vector<bool>> mask(art.size() * sy, std::vector<bool>(art[0].size() * sx));
  // Integer division repeats each art cell: with sx = 3, mask columns 0 to 2 come from art column
  // 0 and 3 to 5 from column 1.
  for (size_t y = 0; y < mask.size(); ++y)
    for (size_t x = 0; x < mask[y].size(); ++x) mask[y][x] = art[y / sy][x / sx] == 'X';
  return mask;
}

// The mask must have at least one row, as ReadLogoMask ensures, because the width is taken from
// mask[0].
void DrawLogo(Picture& picture, const std::vector<std::vector<bool>>& mask,
              const Settings& settings) {
  const int left = settings.Int("title", "left"), top = settings.Int("title", "top");
  const int right = settings.Int("title", "right"), bottom = settings.Int("title", "bottom");
  const int h = static_cast<int>(mask.size()), w = static_cast<int>(mask[0].size());
  const int border = settings.Int("logo", "outline"), drop = settings.Int("logo", "drop");
  if (w + 2 * border + drop > right - left + 1 || h + 2 * border + drop > bottom - top + 1)
    throw SourceError("logo.txt", "the logo does not fit the title rectangle");
  // Centres letters and shadow together. For a rectangle from 0 to 319, w = 200 and drop = 4, ox
  // is 58 and the dropped letters end at 261, which leaves 58 columns on both sides.
  const int ox = left + (right - left + 1 - w - drop) / 2;
  const int oy = top + settings.Int("logo", "top");
  // Positions off the mask count as empty, so the neighbour tests below need no bounds checks of
  // their own.
  auto in = [&](int x, int y) {
    const int mx = x - ox, my = y - oy;
    return mx >= 0 && my >= 0 && mx < w && my < h && mask[my][mx];
  };
  // True if a letter pixel lies in the square reaching d pixels each way from (x, y), which gives
  // the outline square corners.
  auto near = [&](int x, int y, int d) {
    for (int dy = -d; dy <= d; ++dy)
      for (int dx = -d; dx <= d; ++dx)
        if (in(x + dx, y + dy)) return true;
    return false;
  };
  const auto [chrome_first, chrome_last] = settings.Range("logo", "chrome");
  const int chrome_top = settings.Int("logo", "chrome-top");
  // At least 1, because the row test below takes a remainder by it. With 4, rows 3, 7 and 11 of
  // the mask are cut.
  const int slit = std::max(1, settings.Int("logo", "slit"));
  const auto [text_first, text_last] = settings.Range("logo", "text-rows");
  for (int y = top; y <= bottom; ++y) {
    // Rows that text is printed over keep their highlights dark too.
    const bool under_text = y >= text_first && y <= text_last;
    const uint8_t highlight =
        static_cast<uint8_t>(settings.Int("logo", under_text ? "text-highlight" : "highlight"));
    for (int x = left; x <= right; ++x) {
      uint8_t c = kClear;
      if (in(x, y)) {
        // One palette step per row, held at both ends. With chrome 100 to 115 and chrome_top 20,
        // row 25 gets 105 and row 40 gets 115.
        c = static_cast<uint8_t>(
            std::clamp(chrome_first + y - chrome_top, chrome_first, chrome_last));
        // Thin dark cuts across the letters every few rows: the chrome's sliced look.
        if ((y - oy) % slit == slit - 1) c = static_cast<uint8_t>(settings.Int("logo", "edge"));
        // The bevel replaces chrome and cuts. The upper left side is tested first, so a stroke one
        // pixel wide gets the highlight.
        if (!in(x - 1, y - 1) || !in(x - 1, y))
          c = highlight;
        else if (!in(x + 1, y + 1) || !in(x + 1, y))
          c = static_cast<uint8_t>(settings.Int("logo", "edge"));
      } else if (near(x, y, border)) {
        c = static_cast<uint8_t>(settings.Int("logo", "outline-colour"));
      } else if (near(x - drop, y - drop, border)) {
        // The shadow is the outlined shape moved right and down by drop; being tested last, it
        // shows only where neither letter nor outline is.
        c = static_cast<uint8_t>(settings.Int("logo", "shadow-colour"));
      }
      picture.at(x, y) = c;
    }
  }
}

}  // namespace databuilder

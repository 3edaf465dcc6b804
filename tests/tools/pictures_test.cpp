// The built pictures: the glyph square, the colours the text is drawn in and what lies
// under it on the menu, the rain's gradient and the title rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "tests/tools/built_files.h"

namespace {

struct Pcx {
  std::vector<uint8_t> pixels;  // 320 x 200 once decoded
  std::array<uint8_t, 768> palette{};
  uint8_t at(int x, int y) const { return pixels[y * 320 + x]; }
  double Luma(uint8_t colour) const {
    return 0.299 * palette[3 * colour] + 0.587 * palette[3 * colour + 1] +
           0.114 * palette[3 * colour + 2];
  }
};

// Decodes as the intro does: run bytes above C0h from offset 128, the palette at the end.
Pcx Decode(const std::vector<uint8_t>& file) {
  Pcx p;
  if (file.size() < 897) return p;
  const size_t end = file.size() - 769;
  for (size_t i = 128; i < end && p.pixels.size() < 64000;) {
    const uint8_t b = file[i++];
    if (b > 0xC0 && i < end) {
      p.pixels.insert(p.pixels.end(), b - 0xC0, file[i++]);
    } else {
      p.pixels.push_back(b);
    }
  }
  std::copy(file.end() - 768, file.end(), p.palette.begin());
  return p;
}

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_ = Decode(ReadBuilt("SPRITES.PCX"));
    menu_ = Decode(ReadBuilt("SMENU.PCX"));
    ASSERT_EQ(sheet_.pixels.size(), 64000u);
    ASSERT_EQ(menu_.pixels.size(), 64000u);
  }
  // Opaque pixels of glyph k.
  std::vector<uint8_t> GlyphColours(int k) const {
    std::vector<uint8_t> colours;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint8_t c = sheet_.at(32 + 8 * (k % 8) + x, 80 + 8 * (k / 8) + y);
        if (c != 0xFF) colours.push_back(c);
      }
    return colours;
  }
  Pcx sheet_, menu_;
};

TEST_F(PicturesTest, EveryGlyphButTheSpaceIsDrawn) {
  for (int k = 0; k < 64; ++k) {
    if (k == 47) {
      EXPECT_TRUE(GlyphColours(k).empty()) << "the space must be transparent";
    } else {
      EXPECT_GE(GlyphColours(k).size(), 2u) << "glyph " << k;
    }
  }
}

// The menu cursor (glyphs 48-51, drawn over an item's marker, glyph 52, and on the credits over
// the e-mail line's first letters): every frame of its pulse is a frame round its cell that
// leaves the middle of what lies under it to be seen, and differs in colour from a marker cell,
// as the menu shows one anywhere on the rows the menus print on, in at least 40 of the 64
// pixels (a clear pixel shows the marker); the pulse brightens from the first frame to the
// fourth.
TEST_F(PicturesTest, TheCursorFramesItsCellAndStandsOutFromAMarkerInEveryFrame) {
  const auto rgb = [](const Pcx& p, uint8_t c) {
    return std::array<uint8_t, 3>{p.palette[3 * c], p.palette[3 * c + 1], p.palette[3 * c + 2]};
  };
  const auto cell = [&](int k, int x, int y) {
    return sheet_.at(32 + 8 * (k % 8) + x, 80 + 8 * (k / 8) + y);
  };
  double last_luma = 0;
  for (int k = 48; k <= 51; ++k) {
    SCOPED_TRACE("glyph " + std::to_string(k));
    int clear_inside = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool edge = x == 0 || x == 7 || y == 0 || y == 7;
        if (edge) {
          EXPECT_NE(cell(k, x, y), 0xFF) << "the frame is open at " << x << "," << y;
        } else if (cell(k, x, y) == 0xFF) {
          ++clear_inside;
        }
      }
    }
    EXPECT_GE(clear_inside, 20) << "the cursor hides what lies under it";
    int fewest = 64;
    for (int row = 40; row <= 168; row += 8) {
      for (int column = 0; column < 320; column += 8) {
        int differ = 0;
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            if (cell(k, x, y) == 0xFF) continue;
            const uint8_t marker = cell(52, x, y);
            const auto shown =
                marker == 0xFF ? rgb(menu_, menu_.at(column + x, row + y)) : rgb(menu_, marker);
            if (shown != rgb(menu_, cell(k, x, y))) ++differ;
          }
        }
        fewest = std::min(fewest, differ);
      }
    }
    EXPECT_GE(fewest, 40);
    double luma = 0;
    for (uint8_t c : GlyphColours(k)) luma += menu_.Luma(c) / 64;
    EXPECT_GT(luma, last_luma);
    last_luma = luma;
  }
}

// Text is drawn with the sheet's colour indices while the menu's palette is on screen.
TEST_F(PicturesTest, GlyphColoursMeanTheSameUnderBothPalettes) {
  std::set<uint8_t> used;
  for (int k = 0; k < 64; ++k)
    for (uint8_t c : GlyphColours(k)) used.insert(c);
  for (uint8_t c : used) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sheet_.palette[3 * c + i], menu_.palette[3 * c + i]);
    EXPECT_TRUE(c < 16) << "glyph colour " << int(c) << " lies in the rain or backdrop ranges";
  }
}

// The letters' bright body, the darkest of it, against the brightest tenth of the menu
// under every row the menus print on.
TEST_F(PicturesTest, LettersStandOutOnEveryMenuRow) {
  double body = 255;
  for (int k = 0; k < 47; ++k) {
    const auto colours = GlyphColours(k);
    double brightest = 0;
    for (uint8_t c : colours) brightest = std::max(brightest, menu_.Luma(c));
    body = std::min(body, brightest);
  }
  for (int row = 40; row <= 172; row += 8) {
    std::vector<double> under;
    for (int y = row; y < row + 7; ++y)
      for (int x = 40; x < 280; ++x) under.push_back(menu_.Luma(menu_.at(x, y)));
    std::sort(under.begin(), under.end());
    EXPECT_GT(body - under[under.size() * 9 / 10], 80) << "row " << row;
  }
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them;
// 4.5 is their threshold for small text.
double Luminance(const Pcx& p, uint8_t colour) {
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double v = p.palette[3 * colour + i] / 255.0;
    sum += weights[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The main menu's two lines and the credits' first lines are printed over the logo, from row
// 40 to the title rectangle's last row 84: every pixel of the logo there, chrome, highlight,
// cut, outline and shadow, leaves each colour of the letters' body readable on it.
TEST_F(PicturesTest, TextOverTheLogoHasSmallTextContrast) {
  std::set<uint8_t> glyph_colours;
  for (int k = 0; k < 47; ++k)
    for (uint8_t c : GlyphColours(k)) glyph_colours.insert(c);
  std::vector<double> body;
  for (uint8_t c : glyph_colours) body.push_back(Luminance(sheet_, c));
  std::sort(body.begin(), body.end());
  body.erase(body.begin());  // the darkest is the drop shadow, dark against everything
  ASSERT_GE(body.size(), 2u);
  int logo_pixels = 0;
  for (int y = 40; y <= 84; ++y) {
    for (int x = 29; x <= 281; ++x) {
      const uint8_t under = menu_.at(x, y);
      logo_pixels += under != 0xFF;
      for (double text : body) {
        ASSERT_GE(Contrast(text, Luminance(menu_, under)), 4.5)
            << "colour " << int(under) << " at (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_GT(logo_pixels, 2000) << "the logo reaches into the rows printed over";
}

TEST_F(PicturesTest, RainIsASmoothLoopOfFortyColours) {
  std::set<std::array<uint8_t, 3>> distinct;
  for (int i = 16; i <= 55; ++i) {
    const int next = i == 55 ? 16 : i + 1;
    distinct.insert({menu_.palette[3 * i], menu_.palette[3 * i + 1], menu_.palette[3 * i + 2]});
    for (int k = 0; k < 3; ++k)
      EXPECT_LE(std::abs(menu_.palette[3 * i + k] - menu_.palette[3 * next + k]), 48)
          << "colour " << i << " to " << next;
  }
  EXPECT_GE(distinct.size(), 36u);
}

// In the show the title lies over the rain: 255 lets it through, the rest is the logo.
TEST_F(PicturesTest, TitleRectangleHoldsTheLogoOnTransparentBackground) {
  int clear = 0, logo = 0;
  for (int y = 13; y <= 84; ++y)
    for (int x = 29; x <= 281; ++x) (menu_.at(x, y) == 0xFF ? clear : logo)++;
  const int area = 253 * 72;
  EXPECT_GT(logo, area / 6);
  EXPECT_GT(clear, area / 3);
  // Its edge rows and columns are clear, so the rectangle shows no frame over the rain.
  for (int x = 29; x <= 281; ++x) EXPECT_EQ(menu_.at(x, 13), 0xFF);
  for (int y = 13; y <= 84; ++y) EXPECT_EQ(menu_.at(29, y), 0xFF);
}

}  // namespace

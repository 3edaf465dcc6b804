#include "host/window/picture_painter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "host/window/frame_image.h"

namespace window {
namespace {

constexpr ScalingMode kCrt{true, false}, kCrtInteger{true, true}, kSquare{false, false};
constexpr uint32_t kBlack = 0xFF000000u;

// A picture whose neighbouring pixels all differ, through a palette of distinct colours.
pc::Frame Picture(Size size) {
  pc::Frame frame;
  frame.width = size.w;
  frame.height = size.h;
  frame.pixels.resize(static_cast<size_t>(size.w) * size.h);
  for (int y = 0; y < size.h; ++y) {
    for (int x = 0; x < size.w; ++x)
      frame.pixels[static_cast<size_t>(y) * size.w + x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  for (int i = 0; i < 768; ++i) frame.dac[i] = static_cast<uint8_t>((i * 29 + i / 3) % 64);
  return frame;
}

host::ShownPicture Shown(const pc::Frame& frame) {
  host::ShownPicture picture{frame.width, frame.height, {}, frame.number};
  host::FrameToArgb(frame, picture.argb);
  return picture;
}

// A window's pixels, its rows pitch words apart (wider than the window when padded).
struct Window {
  Window(Size size, int padding) : size(size), pitch(size.w + padding) {
    pixels.assign(static_cast<size_t>(pitch) * size.h, 0x12345678u);
  }
  Canvas canvas() { return Canvas{pixels.data(), pitch, size}; }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x]; }
  Size size;
  int pitch;
  std::vector<uint32_t> pixels;
};

bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

struct RepaintCase {
  const char* name;
  Size picture, window;
  ScalingMode mode;
  int padding;
  std::vector<Rect> changes;  // blocks of the picture that get new colours
  friend void PrintTo(const RepaintCase& c, std::ostream* os) { *os << c.name; }
};

class PartialRepaintTest : public testing::TestWithParam<RepaintCase> {};

// Painting only what changed leaves the window as painting the new frame whole would, and
// reports a rectangle that holds every pixel that changed and little more.
TEST_P(PartialRepaintTest, EqualsAWholeRepaintInsideTheReportedRectangle) {
  const RepaintCase& c = GetParam();
  const Layout layout = LayOut(c.picture, c.window, c.mode);
  const pc::Frame before = Picture(c.picture);
  pc::Frame after = before;
  Rect box{c.picture.w, c.picture.h, 0, 0};  // left, top, right, bottom of the changes
  for (const Rect& r : c.changes) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x)
        after.pixels[static_cast<size_t>(y) * c.picture.w + x] ^= 0x55;
    }
    box = Rect{std::min(box.x, r.x), std::min(box.y, r.y), std::max(box.w, r.x + r.w),
               std::max(box.h, r.y + r.h)};
  }

  PicturePainter painter;
  Window window(c.window, c.padding);
  EXPECT_EQ(painter.Paint(Shown(before), layout, window.canvas(), false),
            (Rect{0, 0, c.window.w, c.window.h}));
  const Window old = window;
  const Rect changed = painter.Paint(Shown(after), layout, window.canvas(), false);

  PicturePainter fresh;
  Window expected(c.window, c.padding);
  fresh.Paint(Shown(after), layout, expected.canvas(), true);
  for (int y = 0; y < c.window.h; ++y) {
    for (int x = 0; x < c.window.w; ++x) {
      ASSERT_EQ(window.at(x, y), expected.at(x, y)) << "at " << x << "," << y;
      if (old.at(x, y) != window.at(x, y)) {
        ASSERT_TRUE(Inside(changed, x, y)) << x << "," << y;
      }
    }
  }
  // Within the destination, and no more than the changed box scaled, a pixel of filtering
  // either side.
  EXPECT_GE(changed.x, layout.dest.x);
  EXPECT_GE(changed.y, layout.dest.y);
  EXPECT_LE(changed.x + changed.w, layout.dest.x + layout.dest.w);
  EXPECT_LE(changed.y + changed.h, layout.dest.y + layout.dest.h);
  const double across = static_cast<double>(layout.dest.w) / c.picture.w;
  const double down = static_cast<double>(layout.dest.h) / c.picture.h;
  EXPECT_LE(changed.w, (box.w - box.x) * across + 2);
  EXPECT_LE(changed.h, (box.h - box.y) * down + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialRepaintTest,
    testing::Values(
        // The menu's cursor in the default window of a 1280x1024 desktop.
        RepaintCase{"Cursor", {320, 200}, {960, 720}, kCrt, 0, {{150, 90, 8, 8}}},
        RepaintCase{"TopLeftCorner", {320, 200}, {1280, 960}, kCrt, 0, {{0, 0, 8, 8}}},
        RepaintCase{
            "BottomRightCornerWithBars", {320, 200}, {1001, 777}, kCrt, 24, {{312, 192, 8, 8}}},
        RepaintCase{"OnePixel", {320, 200}, {1600, 1200}, kCrt, 0, {{101, 57, 1, 1}}},
        RepaintCase{"TwoBlocksApart",
                    {320, 200},
                    {1024, 768},
                    kSquare,
                    8,
                    {{10, 20, 4, 4}, {300, 150, 6, 2}}},
        RepaintCase{"WholeMultiples", {320, 200}, {1280, 1024}, kCrtInteger, 0, {{64, 100, 8, 8}}},
        RepaintCase{"TextScreenFirstRow", {640, 400}, {800, 600}, kCrt, 0, {{0, 0, 640, 1}}}),
    [](const testing::TestParamInfo<RepaintCase>& info) { return info.param.name; });

TEST(PicturePainterTest, AnUnchangedPictureRepaintsNothingAndAFadeOrAWholeRepaintAll) {
  const Size picture{320, 200}, size{960, 720};
  const Layout layout = LayOut(picture, size, kCrt);
  const Rect all{0, 0, size.w, size.h};
  const pc::Frame frame = Picture(picture);
  PicturePainter painter;
  Window window(size, 0);
  painter.Paint(Shown(frame), layout, window.canvas(), false);
  const Window painted = window;
  EXPECT_EQ(painter.Paint(Shown(frame), layout, window.canvas(), false), Rect{});
  EXPECT_EQ(window.pixels, painted.pixels);
  EXPECT_EQ(painter.Paint(Shown(frame), layout, window.canvas(), true), all);
  EXPECT_EQ(window.pixels, painted.pixels);

  pc::Frame faded = frame;
  for (uint8_t& level : faded.dac) level ^= 1;  // every colour one level off
  EXPECT_EQ(painter.Paint(Shown(faded), layout, window.canvas(), false), all);
  // A new layout (the window resized in the same canvas) paints it all too.
  EXPECT_EQ(painter.Paint(Shown(faded), LayOut(picture, size, kSquare), window.canvas(), false),
            all);
  // A frame of another size.
  EXPECT_EQ(painter.Paint(Shown(Picture({640, 400})), LayOut({640, 400}, size, kSquare),
                          window.canvas(), false),
            all);
}

TEST(PicturePainterTest, PaintsWhatTheScreenshotScalerMakesWithBlackBars) {
  for (const Size size : {Size{960, 720}, Size{1001, 777}, Size{1280, 1024}}) {
    const pc::Frame frame = Picture({320, 200});
    const Layout layout = LayOut({320, 200}, size, kCrt);
    PicturePainter painter;
    Window window(size, 0);
    painter.Paint(Shown(frame), layout, window.canvas(), false);
    const RgbImage scaled = ScaleSharp(ToRgb(frame), {layout.dest.w, layout.dest.h});
    for (int y = 0; y < size.h; ++y) {
      for (int x = 0; x < size.w; ++x) {
        const uint32_t pixel = window.at(x, y);
        if (!Inside(layout.dest, x, y)) {
          ASSERT_EQ(pixel, kBlack) << x << "," << y;
          continue;
        }
        const size_t i =
            (static_cast<size_t>(y - layout.dest.y) * layout.dest.w + (x - layout.dest.x)) * 3;
        // Weights in 256ths and a rounding in each direction: within two levels.
        for (int c = 0; c < 3; ++c) {
          const int got = static_cast<int>(pixel >> (16 - 8 * c) & 0xFF);
          ASSERT_LE(std::abs(got - scaled.rgb[i + c]), 2) << x << "," << y << " channel " << c;
        }
        ASSERT_EQ(pixel >> 24, 0xFFu);
      }
    }
  }
}

}  // namespace
}  // namespace window

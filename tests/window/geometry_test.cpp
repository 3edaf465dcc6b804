#include "host/window/geometry.h"

#include <gtest/gtest.h>

namespace window {
namespace {

struct LayoutCase {
  const char* name;
  Size picture, output;
  ScalingMode mode;
  Layout expected;
};

class LayOutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayOutTest, PlacesThePicture) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayOut(c.picture, c.output, c.mode), c.expected);
}

constexpr ScalingMode kCrt{true, false}, kSquare{false, false};
constexpr ScalingMode kCrtInteger{true, true}, kSquareInteger{false, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, LayOutTest,
    testing::Values(
        // 4:3 window: no bars; the intermediate is the first multiple at or above 1280x960.
        LayoutCase{"Crt4by3", {320, 200}, {1280, 960}, kCrt, {{1280, 1000}, {0, 0, 1280, 960}}},
        // Wide window: bars left and right; 1440x1080 from 1600x1200 (5 and 6 times).
        LayoutCase{"CrtWide", {320, 200}, {1920, 1080}, kCrt, {{1600, 1200}, {240, 0, 1440, 1080}}},
        // Tall window: bars above and below.
        LayoutCase{"CrtTall", {320, 200}, {800, 1000}, kCrt, {{960, 600}, {0, 200, 800, 600}}},
        // Exactly 1600x1200: the multiple is the window, nothing is filtered.
        LayoutCase{"CrtExact", {320, 200}, {1600, 1200}, kCrt, {{1600, 1200}, {0, 0, 1600, 1200}}},
        // The text screen has the same 4:3 shape.
        LayoutCase{"CrtText", {640, 400}, {1280, 960}, kCrt, {{1280, 1200}, {0, 0, 1280, 960}}},
        LayoutCase{
            "Square", {320, 200}, {1920, 1080}, kSquare, {{1920, 1200}, {96, 0, 1728, 1080}}},
        // Smaller than the picture: no multiple below 1, linear filtering down.
        LayoutCase{"Tiny", {320, 200}, {160, 120}, kCrt, {{320, 200}, {0, 0, 160, 120}}},
        // Integer scaling: the largest whole multiple of the shown shape, 320x240 with aspect.
        LayoutCase{
            "Integer960x720", {320, 200}, {960, 720}, kCrtInteger, {{960, 800}, {0, 0, 960, 720}}},
        LayoutCase{"Integer800x600",
                   {320, 200},
                   {800, 600},
                   kCrtInteger,
                   {{640, 600}, {80, 60, 640, 480}}},
        LayoutCase{"IntegerWide1280x720",
                   {320, 200},
                   {1280, 720},
                   kCrtInteger,
                   {{960, 800}, {160, 0, 960, 720}}},
        LayoutCase{"Integer1920x1080",
                   {320, 200},
                   {1920, 1080},
                   kCrtInteger,
                   {{1280, 1000}, {320, 60, 1280, 960}}},
        LayoutCase{"IntegerCrtExact",
                   {320, 200},
                   {1600, 1200},
                   kCrtInteger,
                   {{1600, 1200}, {0, 0, 1600, 1200}}},
        LayoutCase{
            "IntegerTall", {320, 200}, {700, 1000}, kCrtInteger, {{640, 600}, {30, 260, 640, 480}}},
        LayoutCase{"IntegerText1920x1080",
                   {640, 400},
                   {1920, 1080},
                   kCrtInteger,
                   {{1280, 1200}, {320, 60, 1280, 960}}},
        LayoutCase{"IntegerSquare",
                   {320, 200},
                   {1000, 700},
                   kSquareInteger,
                   {{960, 600}, {20, 50, 960, 600}}},
        // Not even once: the fitted layout instead.
        LayoutCase{"IntegerTooSmall",
                   {640, 400},
                   {600, 480},
                   kCrtInteger,
                   {{640, 800}, {0, 15, 600, 450}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(LayOutTest, IntermediateIsAWholeMultipleNeverSmallerThanTheDestination) {
  for (int w = 640; w <= 2000; w += 37) {
    for (int h = 480; h <= 1500; h += 41) {
      const Layout l = LayOut({320, 200}, {w, h}, kCrt);
      ASSERT_EQ(l.intermediate.w % 320, 0);
      ASSERT_EQ(l.intermediate.h % 200, 0);
      ASSERT_GE(l.intermediate.w, l.dest.w);
      ASSERT_GE(l.intermediate.h, l.dest.h);
      // One multiple less would have to be stretched up.
      ASSERT_LT(l.intermediate.w - 320, l.dest.w);
      ASSERT_LT(l.intermediate.h - 200, l.dest.h);
      // 4:3 within a pixel, inside the window.
      ASSERT_NEAR(l.dest.w * 3, l.dest.h * 4, 4) << w << "x" << h;
      ASSERT_GE(l.dest.x, 0);
      ASSERT_GE(l.dest.y, 0);
      ASSERT_LE(l.dest.x * 2 + l.dest.w, w);
      ASSERT_LE(l.dest.y * 2 + l.dest.h, h);
    }
  }
}

TEST(DefaultWindowSizeTest, ThreeQuartersOfTheDesktopAt4By3NeverBelow640By480) {
  EXPECT_EQ(DefaultWindowSize({1920, 1080}, true), (Size{1080, 810}));
  EXPECT_EQ(DefaultWindowSize({1280, 1024}, true), (Size{960, 720}));
  EXPECT_EQ(DefaultWindowSize({800, 600}, true), (Size{640, 480}));
  EXPECT_EQ(DefaultWindowSize({1920, 1200}, false), (Size{1440, 900}));
  EXPECT_EQ(DefaultWindowSize({640, 480}, false), (Size{640, 400}));
}

}  // namespace
}  // namespace window

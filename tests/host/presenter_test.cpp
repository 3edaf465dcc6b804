#include "host/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "host/dac_colour.h"

namespace host {
namespace {

constexpr int kWidth = 16, kHeight = 12;
constexpr int kTitleTop = 3, kTitleBottom = 6;  // the title's rows, [top, bottom)
constexpr uint8_t kBlack = 0, kWhite = 15, kRain = 2;

// Retrace n of a show: rain falling one row a retrace, and a white title over it after every
// second retrace.
pc::Frame ShowFrame(uint64_t n) {
  pc::Frame frame;
  frame.number = n;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.pixels.assign(kWidth * kHeight, kBlack);
  for (int x = 0; x < kWidth; x += 3) frame.pixels[((n + x) % kHeight) * kWidth + x] = kRain;
  if (n % 2 == 0) {
    for (int y = kTitleTop; y < kTitleBottom; ++y)
      for (int x = 2; x < kWidth - 2; ++x) frame.pixels[y * kWidth + x] = kWhite;
  }
  frame.dac[kWhite * 3] = frame.dac[kWhite * 3 + 1] = frame.dac[kWhite * 3 + 2] = 63;
  frame.dac[kRain * 3 + 1] = 42;
  return frame;
}

// The title's mean red level in a shown picture.
double TitleLevel(const ShownPicture& picture) {
  double sum = 0;
  for (int y = kTitleTop; y < kTitleBottom; ++y)
    for (int x = 2; x < kWidth - 2; ++x) sum += picture.argb[y * kWidth + x] >> 16 & 0xFF;
  return sum / ((kTitleBottom - kTitleTop) * (kWidth - 4));
}

struct DisplayCase {
  const char* name;
  double refresh_hz;
  int dropped = -1;  // a refresh the display skips
  bool raw = false;
  double min_step, max_step;  // the title's level change from one shown picture to the next
  friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class PresenterDisplayTest : public testing::TestWithParam<DisplayCase> {};

// The show presented at the display's refreshes, a frame added at each retrace as the machine
// makes it: the title stands steady (half its light), where raw frames beat.
TEST_P(PresenterDisplayTest, TheTitleStandsSteadyAtAnyRateAndBeatsRaw) {
  const DisplayCase& c = GetParam();
  Presenter presenter;
  presenter.SetRaw(c.raw);
  uint64_t next = 1;
  double lowest_step = 1e9, highest_step = 0, last = -1;
  for (int k = 1; k < 200; ++k) {
    if (k == c.dropped) continue;
    const auto now_ns =
        static_cast<int64_t>(k * 1e9 / c.refresh_hz) + pc::Vga::kFrameNs + 1'234'567;
    while (static_cast<int64_t>(next) * pc::Vga::kFrameNs <= now_ns)
      presenter.Add(ShowFrame(next++));
    const ShownPicture& shown = presenter.Present(now_ns);
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.argb.size(), static_cast<size_t>(kWidth * kHeight));
    const double level = TitleLevel(shown);
    if (k > 4 && last >= 0) {
      lowest_step = std::min(lowest_step, std::abs(level - last));
      highest_step = std::max(highest_step, std::abs(level - last));
    }
    last = level;
  }
  EXPECT_LE(highest_step, c.max_step);
  EXPECT_GE(highest_step, c.min_step);
  if (!c.raw) {
    // Half the title's light over black: 188 on the sRGB curve, not the 128 of a mix of levels.
    EXPECT_NEAR(last, 188, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, PresenterDisplayTest,
                         testing::Values(DisplayCase{"Hz60", 60, -1, false, 0, 2},
                                         DisplayCase{"Hz75", 75, -1, false, 0, 2},
                                         DisplayCase{"Hz120", 120, -1, false, 0, 2},
                                         DisplayCase{"Hz144", 144, -1, false, 0, 2},
                                         DisplayCase{"Hz60Dropped", 60, 50, false, 0, 2},
                                         DisplayCase{"Hz144Dropped", 144, 77, false, 0, 2},
                                         DisplayCase{"Hz60Raw", 60, -1, true, 255, 255},
                                         DisplayCase{"Hz144Raw", 144, -1, true, 255, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen that stands still is shown exactly, however often the display asks; a change shows
// the old and the new mixed for two retraces, then the new exactly.
TEST(PresenterTest, AStillScreenIsTheFrameExactlyAndAChangeSettles) {
  Presenter presenter;
  EXPECT_TRUE(presenter.Present(0).argb.empty());
  const pc::Frame menu = ShowFrame(1);
  std::vector<uint32_t> exact;
  FrameToArgb(menu, exact);
  presenter.Add(menu);
  for (int64_t t : {pc::Vga::kFrameNs, 5 * pc::Vga::kFrameNs + 17, 40 * pc::Vga::kFrameNs}) {
    EXPECT_EQ(presenter.Present(t).argb, exact);
    EXPECT_FALSE(presenter.blended());
  }
  pc::Frame changed = ShowFrame(3);
  changed.number = 41;
  presenter.Add(changed);
  const int64_t start = 41 * pc::Vga::kFrameNs;
  EXPECT_EQ(presenter.Present(start - 1).argb, exact);  // not yet on the screen
  EXPECT_NE(presenter.Present(start + pc::Vga::kFrameNs).argb, exact);
  EXPECT_TRUE(presenter.blended());
  std::vector<uint32_t> after;
  FrameToArgb(changed, after);
  EXPECT_EQ(presenter.Present(start + Presenter::kIntegrationNs).argb, after);
  EXPECT_FALSE(presenter.blended());
  EXPECT_EQ(presenter.Present(start + Presenter::kIntegrationNs).number, 41u);
}

double Linear(uint8_t level) {
  const double c = DacTo8Bit(level) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Encoded(double light) {
  return 255 * (light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055);
}

// Each channel is mixed on its own, in linear light, within one level of the exact curve: two
// frames whose 256 colours pair every level with others on each channel, the second standing
// for parts of a retrace after the first stood one.
TEST(PresenterTest, EachChannelIsMixedInLinearLightWithinOneLevel) {
  pc::Frame first, second;
  for (pc::Frame* frame : {&first, &second}) {
    frame->width = frame->height = 16;
    for (int i = 0; i < 256; ++i) frame->pixels.push_back(static_cast<uint8_t>(i));
  }
  first.number = 1;
  second.number = 2;
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      first.dac[i * 3 + c] = static_cast<uint8_t>((i + 21 * c) % 64);
      second.dac[i * 3 + c] = static_cast<uint8_t>((i * 7 + 40 * c + 13) % 64);
    }
  }
  Presenter presenter;
  presenter.Add(first);
  presenter.Add(second);
  constexpr int64_t kFrame = pc::Vga::kFrameNs;
  for (const int64_t stood : {kFrame / 6, kFrame / 2, kFrame * 5 / 6, kFrame - 1}) {
    SCOPED_TRACE(stood);
    const ShownPicture& shown = presenter.Present(2 * kFrame + stood);
    ASSERT_TRUE(presenter.blended());
    ASSERT_EQ(shown.argb.size(), 256u);
    int worst = 0;
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) {
        const double light =
            (kFrame * Linear(first.dac[i * 3 + c]) + stood * Linear(second.dac[i * 3 + c])) /
            static_cast<double>(kFrame + stood);
        const int got = shown.argb[i] >> (16 - 8 * c) & 0xFF;
        worst = std::max(worst, std::abs(got - static_cast<int>(std::lround(Encoded(light)))));
      }
    }
    EXPECT_LE(worst, 1);
  }
}

// Raw frames are the latest frame as it is; a new mode is never mixed with the old one.
TEST(PresenterTest, RawShowsTheLatestFrameAndAModeChangeIsNotMixed) {
  Presenter presenter;
  presenter.Add(ShowFrame(1));
  presenter.Add(ShowFrame(2));
  presenter.SetRaw(true);
  std::vector<uint32_t> second;
  FrameToArgb(ShowFrame(2), second);
  EXPECT_EQ(presenter.Present(3 * pc::Vga::kFrameNs).argb, second);
  presenter.SetRaw(false);
  EXPECT_NE(presenter.Present(3 * pc::Vga::kFrameNs).argb, second);

  pc::Frame text;
  text.number = 3;
  text.width = 8;
  text.height = 4;
  text.pixels.assign(32, 1);
  text.dac[3] = 63;
  presenter.Add(text);
  std::vector<uint32_t> exact;
  FrameToArgb(text, exact);
  const ShownPicture& shown = presenter.Present(3 * pc::Vga::kFrameNs + 5);
  EXPECT_EQ(shown.width, 8);
  EXPECT_EQ(shown.argb, exact);
}

}  // namespace
}  // namespace host

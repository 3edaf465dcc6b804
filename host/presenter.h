// What the window and the page show of the machine's frames: the picture a person saw on the
// VGA monitor, on a display that refreshes at its own rate.
//
// The program may draw a different picture at every retrace (the show's title goes on top only
// after every second one, a 35 Hz shimmer the eye takes in as a steady translucent title). A
// display at 60 Hz showing the latest retrace at each refresh would show the title at some
// refreshes and not at others, a beat of about 10 Hz. So each shown picture is the frames that
// stood on the 70.086 Hz screen during the last two retraces before the refresh (the eye's
// integration of the CRT, here 1/35 s), each weighted by the time it stood there, mixed in
// linear light (the sRGB curve). Two retraces cover a refresh at any rate from 35 Hz up and a
// whole period of the show's alternation, whatever its phase against the display. Where every
// frame of that time has the same colour the shown pixel is exactly that colour: a still
// screen shows exactly the frame. Raw, the latest frame is shown as it is.
//
// The frames are kept as the machine makes them, palette indices and a palette; a picture is
// worked out only when what it is made of changed since the last one (other frames, other
// weights, raw or not), and then only the rows whose frames differ are mixed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vga.h"

namespace host {

// A picture as shown: 0xAARRGGBB words, row by row, and the retrace of its newest frame.
struct ShownPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint64_t number = 0;
};

// Each pixel's DAC entry as a 0xFFRRGGBB word, the 6-bit levels scaled to 8 bits.
void FrameToArgb(const pc::Frame& frame, std::vector<uint32_t>& argb);

class Presenter {
 public:
  // How long a shown picture takes in: two retraces of the 70.086 Hz screen.
  static constexpr int64_t kIntegrationNs = 2 * pc::Vga::kFrameNs;

  // The screen from the start of retrace frame.number (at frame.number * kFrameNs) on, until
  // the next frame added. Frames come in the order of their numbers.
  void Add(const pc::Frame& frame);
  // The picture for a display refresh at machine time now_ns (a frame started after it is
  // not yet seen). Empty before the first frame.
  const ShownPicture& Present(int64_t now_ns);
  // The machine time at which the newest frame has stood one whole retrace.
  int64_t latest_end_ns() const;

  // Whether the last picture mixed frames: a later refresh, with no new frame, shows another.
  bool blended() const { return blended_; }

  void SetRaw(bool raw) { raw_ = raw; }
  bool raw() const { return raw_; }

 private:
  // Two retraces hold parts of three frames at most: the one shown when they began and the two
  // that start within them.
  static constexpr size_t kMostParts = kIntegrationNs / pc::Vga::kFrameNs + 1;

  struct Stood {
    int64_t start_ns = 0;
    uint64_t serial = 0;  // one a frame added, so that a frame again under its number counts
    uint64_t number = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::array<uint32_t, 256> argb{};   // the palette as shown
    std::array<uint64_t, 256> light{};  // the palette in linear light (presenter.cpp)
  };
  // What a picture is made of, the newest frame first: the same again is the same picture.
  struct Recipe {
    bool raw = false;
    size_t count = 0;
    std::array<uint64_t, kMostParts> serials{};
    std::array<int64_t, kMostParts> stood_ns{};  // each one's time within the integration time
    bool operator==(const Recipe&) const = default;
  };
  using Parts = std::array<const Stood*, kMostParts>;

  // shown_ as the latest frame itself.
  void ShowFrame(const Stood& stood);
  // shown_ as the recipe's frames mixed.
  void Mix(const Parts& parts, const Recipe& recipe);

  std::vector<Stood> frames_;  // the oldest first
  ShownPicture shown_;
  Recipe shown_recipe_;  // what shown_ was made of
  uint64_t added_ = 0;   // frames added
  bool raw_ = false;
  bool blended_ = false;
};

}  // namespace host

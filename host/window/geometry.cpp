/*
 * Works out how large and where a picture appears in an output, and which source pixels each
 * output pixel blends. ShownShape settles the aspect before any fitting, and both LayOut and
 * DefaultWindowSize start from its result.
 */
#include "host/window/geometry.h"

#include <algorithm>
#include <cmath>

namespace window {

namespace {

// A VGA pixel on a 4:3 tube: 320 columns across 4 units, 200 rows across 3, so 6 : 5.
constexpr int kAspectNum = 6, kAspectDen = 5;

Rect Centred(Size inner, Size output) {
  return Rect{(output.w - inner.w) / 2, (output.h - inner.h) / 2, inner.w, inner.h};
}

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

// The largest size of shape's proportions inside bounds.
Size Fit(Size shape, Size bounds) {
  const double scale =
      std::min(static_cast<double>(bounds.w) / shape.w, static_cast<double>(bounds.h) / shape.h);
  return Size{std::max(1, static_cast<int>(std::lround(shape.w * scale))),
              std::max(1, static_cast<int>(std::lround(shape.h * scale)))};
}

}  // namespace

Size ShownShape(Size picture, bool aspect) {
  if (!aspect) return picture;
  return Size{picture.w, picture.h * kAspectNum / kAspectDen};
}

Layout LayOut(Size picture, Size output, ScalingMode mode) {
  const Size shape = ShownShape(picture, mode.aspect);
  // The whole multiple that fits both ways: a 320x240 shape in 1000x800 gives 3, so 960x720. It is
  // 0 when the output is smaller than the shape, and then Fit shrinks the picture even in integer
  // mode.
  const int times = std::min(output.w / shape.w, output.h / shape.h);
  const Size shown = mode.integer_scaling && times >= 1 ? Size{shape.w * times, shape.h * times}
                                                        : Fit(shape, output);
  // Each direction has its own multiple, rounded up: 320x200 shown at 960x720 needs 3 across and 4
  // down, so 960x800.
  const Size intermediate{picture.w * std::max(1, CeilDiv(shown.w, picture.w)),
                          picture.h * std::max(1, CeilDiv(shown.h, picture.h))};
  return Layout{intermediate, Centred(shown, output)};
}

std::vector<Tap> LinearTaps(int source, int multiple, int size) {
  std::vector<Tap> taps(static_cast<size_t>(size));
  const int upscaled = source * multiple;
  const double step = static_cast<double>(upscaled) / size;
  for (int i = 0; i < size; ++i) {
    // The centre of output pixel i in upscaled coordinates, clamped to stay inside the picture at
    // its edges. With source 2, multiple 3 and size 4 the step is 1.5; i = 1 lands at 1.75,
    // between upscaled pixels 1 and 2, which are both source pixel 0.
    const double centre = std::clamp((i + 0.5) * step - 0.5, 0.0, upscaled - 1.0);
    const int lower = static_cast<int>(centre);
    const int upper = std::min(lower + 1, upscaled - 1);
    // Positions in the upscaled picture map back to source pixels by whole multiples.
    taps[i] = Tap{lower / multiple, upper / multiple, static_cast<float>(centre - lower)};
  }
  return taps;
}

Size DefaultWindowSize(Size desktop, bool aspect) {
  const Size shape = ShownShape(Size{320, 200}, aspect);
  const Size wanted = Fit(shape, Size{desktop.w * 3 / 4, desktop.h * 3 / 4});
  // 640x480 with the aspect, 640x400 without.
  const Size smallest{640, 640 * shape.h / shape.w};
  return wanted.w < smallest.w ? smallest : wanted;
}

}  // namespace window

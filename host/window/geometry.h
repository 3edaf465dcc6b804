// Where the picture goes in the window: the shape a CRT gave it, a sharp integer upscale and
// the black bars around it.
//
// A VGA monitor showed 320x200 (and the 640x400 text screen) on a 4:3 tube, so each pixel was
// 1.2 times taller than wide. The picture is first scaled by nearest neighbour to a whole
// multiple of its size at or above the size it is shown at, then scaled down from there with
// linear filtering: pixels stay sharp, and none comes out wider or taller than its neighbours.
#pragma once

#include <vector>

namespace window {

struct Size {
  int w = 0, h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Layout {
  Size intermediate;  // the nearest-neighbour multiple of the picture
  Rect dest;          // where it is drawn, with linear filtering, inside the output
  friend bool operator==(const Layout&, const Layout&) = default;
};

struct ScalingMode {
  bool aspect = true;            // pixels 1.2 times taller than wide, as on the CRT
  bool integer_scaling = false;  // whole multiples of the shown shape only
};

// The picture's shape on the screen: 320x200 shows as 320x240 with aspect, as itself without.
Size ShownShape(Size picture, bool aspect);

// Lays picture out in an output of the given size (both non-empty). With integer scaling the
// picture is shown at the largest whole multiple of its shown shape that fits (320x240 with
// aspect: 960x720 in a 960x720 window, keeping 4:3), rather than as large as the output
// allows; when not even one fits, it falls back to the fitted layout.
Layout LayOut(Size picture, Size output, ScalingMode mode);

// One output position of the linear step along one axis: the two source pixels of the upscaled
// picture it lies between and the weight of the second.
struct Tap {
  int first = 0, second = 0;
  float weight = 0;
};

// The taps of each of size output positions when source pixels are first repeated multiple
// times and that is filtered down (or up) to size.
std::vector<Tap> LinearTaps(int source, int multiple, int size);

// The window's first size: about three quarters of the desktop, of the picture's shown shape,
// and never smaller than 640x480 (or its shape at that width, without aspect).
Size DefaultWindowSize(Size desktop, bool aspect);

}  // namespace window

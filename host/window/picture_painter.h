// The picture drawn into a window's pixels on the CPU, as the texture path draws it: nearest
// neighbour up to the layout's whole multiple, then linear filtering to its place, black bars
// around it.
//
// Between two pictures of the same size only what the changed pixels reach is drawn
// again: the menu's cursor changes a few dozen pixels of a frame, and filtering the whole
// window for it would cost a thousand times as much. Each picture row is kept filtered across
// the window's width, so a change filters its own rows and then blends only its rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/presenter.h"
#include "host/window/geometry.h"

namespace window {

// 32-bit 0xAARRGGBB pixels, pitch words from one row to the next.
struct Canvas {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  Size size;
};

class PicturePainter {
 public:
  // Draws picture at layout into canvas, which holds what the last call drew unless whole is
  // set. Returns the rectangle of the canvas that changed, empty when none did.
  Rect Paint(const host::ShownPicture& picture, const Layout& layout, const Canvas& canvas,
             bool whole);

 private:
  // A tap with its weight in 256ths.
  struct Step {
    int first, second, weight;
  };

  void Prepare(Size picture, const Layout& layout);
  // Filters picture row y across the destination's width.
  void FilterRow(int y);
  // Blends the destination's rows [y0, y1) and columns [x0, x1) into canvas.
  void Blend(const Canvas& canvas, int y0, int y1, int x0, int x1) const;

  bool drawn_ = false;
  Size picture_, canvas_size_;
  Layout layout_;
  std::vector<uint32_t> pixels_;  // the picture drawn last
  std::vector<Step> across_, down_;
  std::vector<uint32_t> rows_;  // each picture row filtered across layout_.dest.w
};

}  // namespace window

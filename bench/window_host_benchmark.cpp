// Speed of the window's own painting, the path it takes without a GPU renderer (under Xvfb).
#include <benchmark/benchmark.h>

#include <vector>

#include "host/presenter.h"
#include "host/window/geometry.h"
#include "host/window/picture_painter.h"

namespace {

// The show in a 960x720 window (the default on a 1280x1024 desktop): each picture differs
// from the last in every pixel, as a mixed picture of the show nearly does, so every row is
// filtered and the whole picture blended. Reports the time of one picture painted.
void BM_PaintTheShow(benchmark::State& state) {
  const window::Size output{960, 720};
  const window::Layout layout = window::LayOut({320, 200}, output, window::ScalingMode{});
  std::vector<host::ShownPicture> pictures(2);
  for (int k = 0; k < 2; ++k) {
    host::ShownPicture& p = pictures[k];
    p.width = 320;
    p.height = 200;
    p.argb.resize(64000);
    for (uint32_t i = 0; i < 64000; ++i) p.argb[i] = 0xFF000000u | (i * 2654435761u + k) >> 8;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(output.w) * output.h);
  const window::Canvas canvas{pixels.data(), output.w, output};
  window::PicturePainter painter;
  painter.Paint(pictures[1], layout, canvas, true);
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(painter.Paint(pictures[k], layout, canvas, false));
    k ^= 1;
  }
}
BENCHMARK(BM_PaintTheShow)->Unit(benchmark::kMicrosecond);

}  // namespace

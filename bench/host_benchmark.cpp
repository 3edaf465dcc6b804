// Speed of the headless host: writing screenshots, and whole headless runs of a small program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "host/launcher.h"
#include "host/png_writer.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "startup/data_segment.h"
#include "startup/program_entry.h"

namespace {

std::filesystem::path Scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("veldrin-bench-" + name);
}

void BM_WritePng(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 5 / 8;
  pc::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<uint8_t>(i / 7);
  const std::filesystem::path file = Scratch("frame.png");
  std::string error;
  const std::optional<host::OutputPlace> place = host::OutputPlace::Hold(file, error);
  if (!place) return state.SkipWithError(error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(host::WritePng(*place, frame, error));
  std::filesystem::remove(file);
}
BENCHMARK(BM_WritePng)->Arg(320)->Arg(640);

// Waits for retraces by polling the status register, as a frame loop does.
uint16_t WaitFrames() {
  for (int frame = 0; frame < 700; ++frame) {
    while (pc::In8(0x3DA) & 0x08) {
    }
    while (!(pc::In8(0x3DA) & 0x08)) {
    }
  }
  return 0;
}

// Ten virtual seconds of a program that only waits for retraces, headless, per iteration.
void BM_HeadlessTenSeconds(benchmark::State& state) {
  const std::filesystem::path data = Scratch("data");
  std::filesystem::create_directories(data);
  host::Program program;
  program.description.data_image = DataSegmentImage();
  program.description.entry = [] { ProgramEntry(WaitFrames); };
  for (auto _ : state) {
    std::ostringstream out, err;
    benchmark::DoNotOptimize(
        host::Launch({"--headless", "--data", data.string()}, program, out, err));
  }
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_HeadlessTenSeconds)->Unit(benchmark::kMillisecond);

}  // namespace

// Renders a song through the intro's player alone, without the card (the renderer of
// render_module), timed, into a raw 8-bit unsigned mono file at the card's rate.
// Prints the bytes made, the seconds they took and the bytes per second.
//   mix_render DATA_DIR SECONDS OUT.raw
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "tools/render/module_render.h"

namespace {

std::vector<uint8_t> ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mix_render DATA_DIR SECONDS OUT.raw\n";
    return 2;
  }
  const std::string data = argv[1];
  std::vector<uint8_t> sound(static_cast<size_t>(std::atof(argv[2]) * render::kRateHz));
  double seconds = 0;
  try {
    render::ModuleRenderer renderer(ReadWhole(data + "/veldrin.s3m"),
                                    ReadWhole(data + "/NOTTABLE.SB"));
    const auto start = std::chrono::steady_clock::now();
    renderer.Render(sound, false);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } catch (const render::RenderError& error) {
    std::cerr << "mix_render: " << error.what() << "\n";
    return 1;
  }
  std::ofstream(argv[3], std::ios::binary)
      .write(reinterpret_cast<const char*>(sound.data()),
             static_cast<std::streamsize>(sound.size()));
  std::cout << sound.size() << " bytes in " << seconds << " s: " << sound.size() / seconds
            << " bytes/s\n";
  return 0;
}

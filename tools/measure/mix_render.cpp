// Renders a song through the intro's player alone, without the card: InitPlayer, LoadSong, then
// MixStep block after block, timed, into a raw 8-bit unsigned mono file at the card's rate.
// Prints the bytes made, the seconds they took and the bytes per second.
//   mix_render DATA_DIR SECONDS OUT.raw
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "platform/pc.h"
#include "player/mixer.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/support/program_machine.h"

namespace {

constexpr double kRateHz = 45455;
constexpr uint16_t kBlockBytes = 256;
constexpr uint16_t kBufferParagraphs = 0x1000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mix_render DATA_DIR SECONDS OUT.raw\n";
    return 2;
  }
  pc::MachineConfig config;
  config.data_dir = argv[1];
  ProgramMachine program(config);
  program.ShrinkProgramBlock();
  if (InitPlayer() != 0 || LoadSong(DataFar(Data().intro.songFile)) != 0) {
    std::cerr << "mix_render: the note table or the song did not load\n";
    return 1;
  }
  PlayerData& p = Data().player;
  p.DmaBuffer = AllocParagraphs(kBufferParagraphs);
  ResetSequencer();
  UpdateTickLength();

  const auto blocks = static_cast<size_t>(std::atof(argv[2]) * kRateHz / kBlockBytes);
  std::vector<uint8_t> sound(blocks * kBlockBytes);
  const uint8_t* block = pc::Mem().Span(p.DmaBuffer, kBlockBytes);
  const auto start = std::chrono::steady_clock::now();
  for (size_t b = 0; b < blocks; ++b) {
    p.writeIndex = 0;
    p.blockReady = 1;
    for (uint16_t i = 0; i < kBlockBytes; ++i) MixStep();
    std::copy(block, block + kBlockBytes, sound.begin() + b * kBlockBytes);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ofstream(argv[3], std::ios::binary)
      .write(reinterpret_cast<const char*>(sound.data()),
             static_cast<std::streamsize>(sound.size()));
  std::cout << sound.size() << " bytes in " << seconds << " s: " << sound.size() / seconds
            << " bytes/s\n";
  return 0;
}

#include "fuzz/fuzz_machine.h"

#include <filesystem>

#include "platform/dos.h"
#include "platform/pc.h"
#include "player/mixer.h"
#include "player/sb_output.h"

namespace {

constexpr uint16_t kStatusPort = 0x3DA;

}  // namespace

void CopyBuiltData(ProgramMachine& machine) {
  for (const auto& entry : std::filesystem::directory_iterator(VELDRIN_DATA_DIR)) {
    std::filesystem::copy_file(entry.path(), machine.data_dir() / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

void ShrinkProgramBlock(pc::Machine& machine) {
  const pc::ProgramLayout& layout = machine.program();
  pc::Regs regs;
  regs.ax = 0x4A00;
  regs.es = layout.psp;
  regs.bx = static_cast<uint16_t>(layout.stack + 0x10 - layout.psp);
  machine.Interrupt(0x21, regs);
  if (regs.carry) __builtin_trap();
}

void ExpectArenaRestored(pc::Machine& machine, uint16_t free_paragraphs) {
  if (!machine.dos().ArenaIntact()) __builtin_trap();
  if (machine.dos().LargestFreeParagraphs() != free_paragraphs) __builtin_trap();
}

void PlaySong(int steps) {
  StartPlayback();
  for (int i = 0; i < steps; ++i) {
    MixStep();
    pc::In8(kStatusPort);
  }
  StopPlayback();
}

/*
 * Prepares and drives the virtual PC for the fuzz targets, and turns a damaged or unreturned DOS
 * arena into a trap that ends the process.
 */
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
    // Overwrites files of the same name, so a target must write its own input file after this
    // call.
    std::filesystem::copy_file(entry.path(), machine.data_dir() / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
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

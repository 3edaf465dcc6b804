#include "fuzz/fuzz_machine.h"

#include <filesystem>

void CopyBuiltData(ProgramMachine& machine) {
  for (const auto& entry : std::filesystem::directory_iterator(VELDRIN_DATA_DIR)) {
    std::filesystem::copy_file(entry.path(), machine.data_dir() / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

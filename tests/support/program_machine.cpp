/*
 * Sets up a machine with the program image loaded and a host directory as its disk, and moves
 * files in and out of that directory. A directory named in the configuration belongs to the
 * caller; otherwise a temporary one is made and removed again with the object.
 */
#include "tests/support/program_machine.h"

#include <unistd.h>
#include <atomic>
#include <fstream>
#include <sstream>

#include "startup/data_segment.h"

namespace {

std::filesystem::path MakeDataDir() {
  static std::atomic<int> counter{0};
  // Process id and counter keep parallel test processes and several machines in one process apart.
  auto dir = std::filesystem::temp_directory_path() /
             ("veldrin-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left files here.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

pc::MachineConfig ProgramMachine::WithDataDir(pc::MachineConfig config,
                                              const std::filesystem::path& dir) {
  config.data_dir = dir;
  return config;
}

// The configuration's directory is read before the configuration is moved into the machine, so the
// order of these members matters.
ProgramMachine::ProgramMachine(pc::MachineConfig config)
    : owns_data_dir_(config.data_dir.empty()),
      data_dir_(owns_data_dir_ ? MakeDataDir() : config.data_dir),
      machine_(WithDataDir(std::move(config), data_dir_)),
      scope_(machine_) {
  machine_.LoadProgram(DataSegmentImage());
}

ProgramMachine::~ProgramMachine() {
  // A caller's directory stays, so a later machine can find the files this one saved.
  if (owns_data_dir_) std::filesystem::remove_all(data_dir_);
}

void ProgramMachine::WriteFile(const std::string& name, std::span<const uint8_t> bytes) {
  std::ofstream out(data_dir_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void ProgramMachine::WriteFile(const std::string& name, const std::string& text) {
  WriteFile(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string ProgramMachine::ReadFile(const std::string& name) const {
  // A missing file reads as an empty string, the same as an empty one.
  std::ifstream in(data_dir_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ProgramMachine::ShrinkProgramBlock() {
  const pc::ProgramLayout& layout = machine_.program();
  pc::Regs regs;
  regs.ax = 0x4A00;
  regs.es = layout.psp;
  // Keeps everything from the PSP to 10h paragraphs, 256 bytes, past the start of the stack
  // segment.
  regs.bx = static_cast<uint16_t>(layout.stack + 0x10 - layout.psp);
  machine_.Interrupt(0x21, regs);
  return !regs.carry;
}

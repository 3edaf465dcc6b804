// A fresh virtual PC with the program image loaded and made current, for tests of program code.
// Its data directory is the config's, or else a temporary one of its own, removed at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/machine.h"
#include "platform/pc.h"

class ProgramMachine {
 public:
  explicit ProgramMachine(pc::MachineConfig config = {});
  ~ProgramMachine();

  pc::Machine& machine() { return machine_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  void WriteFile(const std::string& name, std::span<const uint8_t> bytes);
  void WriteFile(const std::string& name, const std::string& text);
  std::string ReadFile(const std::string& name) const;
  // Shrinks the program's block to PSP, data and stack, as the start-up does, so that the
  // routines under test can allocate from DOS. False when DOS refused.
  bool ShrinkProgramBlock();

 private:
  static pc::MachineConfig WithDataDir(pc::MachineConfig config, const std::filesystem::path& dir);
  bool owns_data_dir_;
  std::filesystem::path data_dir_;
  pc::Machine machine_;
  pc::ScopedMachine scope_;
};

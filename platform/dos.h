// DOS: int 21h services 09h, 25h, 35h, 2Fh, 3Bh, 3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 48h, 49h, 4Ah,
// 4Ch, 4Eh, 4Fh, with DOS's results (carry set and AX = error code on failure).
//
// Memory is a chain of 16-byte control blocks (MCBs) in the arena: 'M' or 'Z' (last), owner
// (0 = free), size in paragraphs. Files live in the data directory, which stands for the
// current directory of drive C:; names match without regard to case in 8.3 form, and nothing
// outside the data directory can be named. Handles run from 5 up, 20 per program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/far.h"
#include "platform/regs.h"

namespace pc {

class Machine;

namespace dos_error {
inline constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kTooManyOpenFiles = 4,
                          kAccessDenied = 5, kInvalidHandle = 6, kArenaTrashed = 7,
                          kNotEnoughMemory = 8, kInvalidBlock = 9, kInvalidAccess = 0x0C,
                          kNoMoreFiles = 0x12;
}

class Dos {
 public:
  // The arena's first control block; the paragraphs below stand for DOS itself.
  static constexpr uint16_t kArenaStart = 0x0800;

  explicit Dos(Machine& machine);
  ~Dos();

  void Service(Regs& regs);  // int 21h

  // Program start: a block of all free memory owned by a new PSP; returns the PSP's segment.
  uint16_t StartProgram();
  // Program end: close its files, free its blocks.
  void EndProgram();

  // For tests and checks: the chain walks from kArenaStart to the 'Z' block without a fault.
  bool ArenaIntact() const;
  uint16_t LargestFreeParagraphs() const;
  uint16_t arena_end() const { return arena_end_; }
  // The highest number of paragraphs held by the program at once (its own block included).
  uint32_t high_water_paragraphs() const { return high_water_; }
  const std::filesystem::path& current_dir() const { return current_dir_; }

 private:
  struct Open;  // an open file
  Machine& machine_;
  uint16_t arena_end_;
  uint16_t psp_ = 0;
  uint32_t high_water_ = 0;
  std::filesystem::path current_dir_;  // inside the data directory
  std::vector<Open*> handles_;         // index = handle
};

}  // namespace pc

// DOS: int 21h services 09h, 25h, 35h, 2Fh, 3Bh, 3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 48h, 49h, 4Ah,
// 4Ch, 4Eh, 4Fh, with DOS's results (carry set and AX = error code on failure).
//
// Memory is a chain of 16-byte control blocks (MCBs) in the arena: 'M' or 'Z' (last), owner
// (0 = free), size in paragraphs. Files live in the data directory, which stands for the
// current directory of drive C:; names match without regard to case in 8.3 form, and nothing
// outside the data directory can be named. Handles run from 5 up, 20 per program.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/far.h"
#include "platform/memory.h"
#include "platform/observations.h"
#include "platform/regs.h"

namespace pc {

class Machine;

namespace dos_error {
inline constexpr uint16_t kInvalidFunction = 1, kFileNotFound = 2, kPathNotFound = 3,
                          kTooManyOpenFiles = 4, kAccessDenied = 5, kInvalidHandle = 6,
                          kArenaTrashed = 7, kNotEnoughMemory = 8, kInvalidBlock = 9,
                          kInvalidAccess = 0x0C, kNoMoreFiles = 0x12, kSeekError = 0x19;
}

class Dos {
 public:
  // The arena's first control block; the paragraphs below stand for DOS itself.
  static constexpr uint16_t kArenaStart = 0x0800;
  // Conventional memory ends where video memory starts: 64 paragraphs a KiB.
  static constexpr uint16_t kConventionalEnd = kConventionalMemoryKb * 64;
  // Owner word of the blocks DOS allocates for itself (as DOS marks its own blocks).
  static constexpr uint16_t kSystemOwner = 0x0008;
  // A job file table holds 20 handles; 0-4 are the standard devices.
  static constexpr uint16_t kHandlesPerProgram = 20;
  static constexpr uint16_t kFirstFileHandle = 5;
  // Where the disk transfer area is while no program runs: DOS's own paragraphs.
  static constexpr Far kSystemDta{0x0080, 0x0700};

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
  // The highest number of paragraphs held by the program at once (its own block included),
  // counted from the program's first memory service: before it, the program holds the whole
  // arena that DOS handed it at start.
  uint32_t high_water_paragraphs() const { return high_water_; }
  std::filesystem::path current_dir() const { return names_.HostPath(current_); }
  Far dta() const { return dta_; }

 private:
  // An open handle: the file, shared with every other handle on it, and DOS's position.
  struct Open {
    std::shared_ptr<DosFile> file;
    uint8_t access;  // 0 read, 1 write, 2 read and write
    uint32_t position = 0;
  };
  struct Block {
    uint16_t mcb;  // segment of the control block; the block's memory starts one paragraph on
    uint8_t type;
    uint16_t owner;
    uint16_t size_paragraphs;
  };
  // What a memory service answers: a segment or size, or a DOS error.
  struct MemoryResult {
    uint16_t error = 0;
    uint16_t value = 0;  // segment on success; BX (largest size) with kNotEnoughMemory
  };
  // A path argument split into the directory it names and its last component.
  struct Resolved {
    uint16_t error = 0;  // path not found
    HostDir dir;
    std::string last;
  };
  // What create and open need before they look at the file: a free handle, the directory,
  // and the last component in FCB form (nullopt when it is no valid name).
  struct FileTarget {
    uint16_t error = 0;
    uint16_t handle = 0;
    HostDir dir;
    std::optional<Fcb> name;
  };
  // A directory the find services searched; the DTA names it by its index.
  struct SearchDir {
    std::vector<DirEntry> entries;  // "." and ".." first in a subdirectory, then by name
  };

  // A service's failure as DOS reports it: carry set, the error code in AX.
  static void Fail(Regs& regs, uint16_t error) {
    regs.carry = true;
    regs.ax = error;
  }

  // dos.cpp
  void PrintString(Regs& regs);
  uint16_t CurrentOwner() const { return psp_ ? psp_ : kSystemOwner; }

  // dos_memory.cpp
  void InitArena();
  std::optional<std::vector<Block>> WalkArena() const;
  void WriteBlock(const Block& block);
  void WriteFree(uint16_t mcb, uint8_t type, uint16_t size_paragraphs);
  void MergeFree();
  void NoteProgramMemory();
  MemoryResult Allocate(uint16_t paragraphs);
  MemoryResult Free(uint16_t segment);
  MemoryResult Resize(uint16_t segment, uint16_t paragraphs);
  void MemoryService(Regs& regs);

  // dos_files.cpp
  std::optional<std::string> ReadPath(Far at) const;
  Resolved ResolveParent(Far path) const;
  FileTarget ResolveFileTarget(Far path) const;
  UniqueFd OpenRegular(const std::string& relative, int flags) const;
  // The file fd is open on, shared with the handles already open on it.
  std::shared_ptr<DosFile> Share(UniqueFd fd, std::string relative);
  // Makes what was written through the handle's file durable, then releases the handle.
  bool Release(uint16_t handle);
  void FileService(Regs& regs);
  void Create(Regs& regs);
  void OpenFile(Regs& regs);
  void Close(Regs& regs);
  void Read(Regs& regs);
  void Write(Regs& regs);
  void Seek(Regs& regs);
  void ChangeDir(Regs& regs);
  Open* Handle(uint16_t handle);
  std::optional<uint16_t> FreeHandle() const;
  void CloseAll();

  // dos_observe.cpp: what went wrong, reported after a service ran.
  void ObserveVector(uint8_t vector);
  void ObserveMemoryService(const Regs& asked, const Regs& result);
  void ObserveFileService(const Regs& asked, const Regs& result);
  // Why an open or create of path failed with error, as far as the data folder tells: missing,
  // a directory, read-only, or refused by the host; nothing for a failure of another kind.
  std::optional<FileNotWritten::Why> WhyRefused(Far path, uint16_t error) const;
  // Whether handle is a file's that the program opened (its name is kept for observations).
  bool HasName(uint16_t handle) const;

  // dos_find.cpp
  void FindFirst(Regs& regs);
  void FindNext(Regs& regs);
  bool FindFrom(uint16_t dir_id, uint16_t index, const std::array<char, 11>& pattern,
                uint8_t attributes);

  Machine& machine_;
  uint16_t arena_end_;
  uint16_t psp_ = 0;
  bool counting_memory_ = false;
  uint32_t high_water_ = 0;
  Far dta_ = kSystemDta;
  HostNames names_;
  // The host's errno of the last open, create or write-back that the host refused; 0 when the
  // last one went through or DOS refused it itself.
  mutable int host_errno_ = 0;
  HostDir current_;                                                // inside the data directory
  std::array<std::unique_ptr<Open>, kHandlesPerProgram> handles_;  // index = handle
  std::map<DosFile::Identity, std::weak_ptr<DosFile>> files_;      // by the host file's identity
  std::array<std::string, kHandlesPerProgram> handle_names_;       // as opened, for observations
  std::vector<SearchDir> searches_;
  std::map<HostDir, uint16_t> search_ids_;
};

}  // namespace pc

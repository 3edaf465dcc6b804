// One host file as DOS shows it through every handle open on it.
//
// Reads go to the host file until the program first writes to it; from then on the file's
// content is held here, every handle reads and writes that, and Commit makes it the host
// file's in one step: the content goes into a new file beside it under a name DOS cannot see,
// is synced, renamed over the old one, and the directory is synced. A process killed at any
// moment so leaves the old content or the new one, never a mix.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dir_tree.h"

namespace pc {

class DosFile {
 public:
  // The most a written file may hold: a write past it is short, as on a full disk.
  static constexpr uint32_t kMaxHeldBytes = 16u << 20;
  using Identity = std::pair<dev_t, ino_t>;

  // fd is the opened host file, relative its name inside tree (links inside allowed).
  DosFile(UniqueFd fd, std::string relative, const struct stat& st);

  Identity identity() const { return identity_; }
  bool dirty() const { return dirty_; }
  // As pread and pwrite; -1 when the host refuses. A write stops at kMaxHeldBytes.
  int64_t ReadAt(uint8_t* to, uint32_t count, uint32_t position);
  int64_t WriteAt(const uint8_t* from, uint32_t count, uint32_t position);
  // Sets the length (the file grows with zeros); false past kMaxHeldBytes or on a host error.
  bool Resize(uint32_t size);
  std::optional<uint32_t> Size() const;
  // Replaces the host file with the content written so far; nothing to do when clean. False
  // when any step fails: the host file is then as it was.
  bool Commit(const DirTree& tree);

 private:
  // Takes the host file's content into memory, once, before the first change.
  bool Hold();

  UniqueFd fd_;
  std::string relative_;
  Identity identity_;
  mode_t mode_;
  std::optional<std::vector<uint8_t>> content_;  // held from the first change on
  bool dirty_ = false;
};

}  // namespace pc

// One run per data folder: an advisory lock (flock) on the folder's descriptor, held for as
// long as the process keeps it and released by the kernel when the process ends, however it
// ends, so a crash never leaves the folder locked.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>

#include "platform/dir_tree.h"

namespace host {

class FolderLock {
 public:
  // Takes the lock on folder. False, with one line on err, when another process holds it or
  // the folder cannot be opened.
  bool Take(const std::filesystem::path& folder, std::ostream& err);
  bool held() const { return static_cast<bool>(fd_); }
  // The locked folder's descriptor: what the run's checks and guards take it as.
  std::shared_ptr<const pc::UniqueFd> folder() const { return fd_; }

 private:
  std::shared_ptr<const pc::UniqueFd> fd_;
};

}  // namespace host

#include "host/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace host {

bool FolderLock::Take(const std::filesystem::path& folder, std::ostream& err) {
  pc::UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    err << "veldrin: cannot open the data folder " << folder.string() << ": "
        << std::strerror(errno) << "\n";
    return false;
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      err << "veldrin: the data folder " << folder.string() << " is in use by another run\n";
    } else {
      err << "veldrin: cannot lock the data folder " << folder.string() << ": "
          << std::strerror(errno) << "\n";
    }
    return false;
  }
  fd_ = std::make_shared<const pc::UniqueFd>(std::move(fd));
  return true;
}

}  // namespace host

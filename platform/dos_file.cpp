#include "platform/dos_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace pc {

namespace {

// Writes all of bytes at the descriptor's position; false on a host error.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A name beside name that DOS cannot see (it starts with a dot) and no other commit, of this
// process or of another whatever its PID, picks: 64 bits from the system's random source (the
// launcher removes what a killed save leaves by this form).
std::string TemporaryName(const std::string& name) {
  std::random_device source;
  char part[17];
  std::snprintf(part, sizeof part, "%08x%08x", source(), source());
  return "." + name + ".new-" + part;
}

}  // namespace

DosFile::DosFile(UniqueFd fd, std::string relative, const struct stat& st)
    : fd_(std::move(fd)),
      relative_(std::move(relative)),
      identity_(st.st_dev, st.st_ino),
      mode_(st.st_mode & 07777) {}

std::optional<uint32_t> DosFile::Size() const {
  if (content_) return static_cast<uint32_t>(content_->size());
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) return std::nullopt;
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
}

bool DosFile::Hold() {
  if (content_) return true;
  const std::optional<uint32_t> size = Size();
  if (!size || *size > kMaxHeldBytes) return false;
  std::vector<uint8_t> bytes(*size);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        pread(fd_.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0) return false;
    if (n == 0) break;  // shorter than it was a moment ago
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  content_ = std::move(bytes);
  return true;
}

int64_t DosFile::ReadAt(uint8_t* to, uint32_t count, uint32_t position) {
  if (!content_) return pread(fd_.get(), to, count, static_cast<off_t>(position));
  if (position >= content_->size()) return 0;
  const size_t n = std::min<size_t>(count, content_->size() - position);
  std::memcpy(to, content_->data() + position, n);
  return static_cast<int64_t>(n);
}

int64_t DosFile::WriteAt(const uint8_t* from, uint32_t count, uint32_t position) {
  if (!Hold()) return 0;
  if (position >= kMaxHeldBytes) return 0;
  const uint32_t n = std::min(count, kMaxHeldBytes - position);
  if (content_->size() < uint64_t{position} + n) content_->resize(uint64_t{position} + n);
  std::memcpy(content_->data() + position, from, n);
  dirty_ = true;
  return n;
}

bool DosFile::Resize(uint32_t size) {
  if (size == 0 && !content_) content_.emplace();  // nothing of the old content is needed
  if (size > kMaxHeldBytes || !Hold()) return false;
  content_->resize(size);
  dirty_ = true;
  return true;
}

bool DosFile::Commit(const DirTree& tree) {
  if (!dirty_) return true;
  // Where the name leads now, links inside followed: the file that is replaced.
  std::optional<DirTree::Location> at = tree.Locate(relative_);
  if (!at || at->name.empty()) return false;
  const std::string temporary = TemporaryName(at->name);
  const int dir = at->dir.get();
  UniqueFd out(
      openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_));
  if (!out) return false;
  struct stat st {};
  fchmod(out.get(), mode_);  // the old file's mode, whatever the umask
  const UniqueFd dir_for_sync(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!WriteAll(out.get(), *content_) || fsync(out.get()) != 0 || fstat(out.get(), &st) != 0 ||
      !dir_for_sync || renameat(dir, temporary.c_str(), dir, at->name.c_str()) != 0) {
    const int error = errno;  // what the caller reports, not the clean-up's
    unlinkat(dir, temporary.c_str(), 0);
    errno = error;
    return false;
  }
  // The rename is durable once the directory is; it has happened either way.
  fsync(dir_for_sync.get());
  identity_ = {st.st_dev, st.st_ino};
  dirty_ = false;
  return true;
}

}  // namespace pc

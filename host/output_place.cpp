#include "host/output_place.h"

#ifdef __linux__
#include <linux/magic.h>
#include <sys/statfs.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

namespace host {

namespace fs = std::filesystem;

namespace {

// A file's identity, the same through every name and link that reaches it.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// The path of what a held descriptor opened, whatever its own path has become since.
fs::path Held(int fd) {
  return fs::path("/proc/self/fd") / std::to_string(fd);
}

// The path a write by name to file would create or truncate: file itself with each link in its
// last component followed (a dangling link creates its target), made absolute.
fs::path WriteTarget(fs::path file) {
  std::error_code ec;
  file = fs::absolute(file, ec);
  for (int hops = 0; hops < 40 && fs::is_symlink(file, ec); ++hops) {
    const fs::path target = fs::read_symlink(file, ec);
    if (ec) break;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  const fs::path resolved = fs::weakly_canonical(file, ec);
  return ec ? file : resolved;
}

// Whether dir (held) is path or one of the folders above it.
bool AtOrAbove(int dir, const fs::path& path) {
  struct stat st {};
  if (fstat(dir, &st) != 0) return false;
  const FileId folder{st.st_dev, st.st_ino};
  for (fs::path up = path;; up = up.parent_path()) {
    if (IdOf(up) == folder) return true;
    if (up == up.parent_path()) return false;
  }
}

// Whether place names one of this process's descriptors: a name in /proc (/dev/fd is /proc's),
// or a link there (/dev/stdout). What it leads to is the caller's own: a file opened for it.
bool IsDescriptorName(const OutputPlace& place) {
#ifdef __linux__
  struct statfs fs {};
  if (fstatfs(place.folder(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) return true;
#endif
  char target[16] = {};
  const ssize_t n = readlinkat(place.folder(), place.name().c_str(), target, sizeof target - 1);
  return n > 0 && std::string_view(target, static_cast<size_t>(n)).starts_with("/proc/");
}

}  // namespace

bool FolderWithin(int dir, const fs::path& folder) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return AtOrAbove(dir, ec ? folder : resolved);
}

bool Within(int dir, const fs::path& path) {
  const fs::path target = WriteTarget(path);
  if (AtOrAbove(dir, target.parent_path())) return true;
  const std::optional<FileId> id = IdOf(target);
  if (!id) return false;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(Held(dir), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (IdOf(it->path()) == id) return true;
  }
  return false;
}

bool IsTemporaryName(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const auto all = [](std::string_view text, auto test) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
  };
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const std::string_view text(name);
  for (const std::string_view mark : {".part-", ".new-"}) {
    const size_t at = text.rfind(mark);
    if (at == std::string_view::npos || at == 0) continue;
    const std::string_view tail = text.substr(at + mark.size());
    if (tail.size() == 16 && all(tail, hex)) return true;
    const size_t dash = tail.find('-');
    if (mark == ".new-" && dash != std::string_view::npos && all(tail.substr(0, dash), digit) &&
        all(tail.substr(dash + 1), digit)) {
      return true;
    }
  }
  return false;
}

std::string TemporaryName(const std::string& name) {
  // The system's random source: no two processes, whatever their PIDs, nor two calls pick alike
  // but by a chance of one in 2^64.
  std::random_device source;
  const uint64_t random = uint64_t{source()} << 32 | source();
  char part[17];
  std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(random));
  return "." + name + ".part-" + part;
}

std::optional<OutputPlace> OutputPlace::Hold(const fs::path& file, std::string& error) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  auto fd =
      std::make_shared<pc::UniqueFd>(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!*fd) {
    error = errno == ENOENT    ? "no folder " + folder.string()
            : errno == ENOTDIR ? folder.string() + " is not a folder"
                               : folder.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return OutputPlace(std::move(fd), file.filename().string(), file);
}

OutputPlace::OutputPlace(std::shared_ptr<const pc::UniqueFd> folder, std::string name,
                         fs::path file)
    : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)) {}

bool OutputPlace::LandsInGuarded() const {
  return forbidden_ && Within(forbidden_->get(), Held(folder()) / name_);
}

bool PlacedFile::Create(const OutputPlace& place, std::string& error) {
  Discard();
  if (place.name().empty() || place.name() == "." || place.name() == "..") {
    error = "it is a folder";
    return false;
  }
  struct stat st {};
  if (fstatat(place.folder(), place.name().c_str(), &st, 0) == 0 &&
      (!S_ISREG(st.st_mode) || IsDescriptorName(place))) {
    if (S_ISDIR(st.st_mode)) {
      error = "it is a folder";
      return false;
    }
    // A device or a pipe, reached through any links, or a descriptor of this process by name
    // (/dev/stdout, /dev/fd/1 on a file): a stream to write into as it is.
    fd_ = pc::UniqueFd(openat(place.folder(), place.name().c_str(), O_WRONLY | O_CLOEXEC));
    // Swapped for a file since: never written in place.
    if (fd_ && (fstat(fd_.get(), &st) != 0 || (S_ISREG(st.st_mode) && !IsDescriptorName(place)))) {
      fd_ = pc::UniqueFd();
      errno = EEXIST;
    }
  } else {
    for (int tries = 0; tries < 8 && !fd_; ++tries) {
      temporary_ = TemporaryName(place.name());
      fd_ = pc::UniqueFd(openat(place.folder(), temporary_.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!fd_ && errno != EEXIST) break;
    }
  }
  if (!fd_) {
    error = std::strerror(errno);
    temporary_.clear();
    return false;
  }
  place_ = place;
  return true;
}

bool PlacedFile::Commit(std::string& error) {
  if (!place_) return true;
  bool ok = true;
  if (!temporary_.empty() && fsync(fd_.get()) != 0) {
    error = std::strerror(errno);
    ok = false;
  }
  fd_ = pc::UniqueFd();
  if (ok && !temporary_.empty()) {
    if (place_->LandsInGuarded()) {
      error = "it came to lead into the data folder during the run; left as it is";
      ok = false;
    } else if (renameat(place_->folder(), temporary_.c_str(), place_->folder(),
                        place_->name().c_str()) != 0) {
      error = std::strerror(errno);
      ok = false;
    } else {
      temporary_.clear();
    }
  }
  Discard();
  return ok;
}

void PlacedFile::Discard() {
  fd_ = pc::UniqueFd();
  if (place_ && !temporary_.empty()) unlinkat(place_->folder(), temporary_.c_str(), 0);
  temporary_.clear();
  place_.reset();
}

}  // namespace host

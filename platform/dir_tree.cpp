#include "platform/dir_tree.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <system_error>
#include <vector>

namespace pc {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one name before it gives up (ELOOP).
constexpr int kMaxLinks = 40;
#ifdef RESOLVE_BENEATH
// openat2 answers EAGAIN when a rename elsewhere in the tree raced with its walk.
constexpr int kOpenat2Tries = 4;
#endif

// The host names of a '/'-separated path, "." and empty ones dropped.
std::deque<std::string> Split(std::string_view path) {
  std::deque<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.release();
  }
  return *this;
}

DirTree::DirTree(const fs::path& root, Resolver resolver)
    : root_(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      use_openat2_(resolver == Resolver::kBest) {
  std::error_code error;
  canonical_root_ = fs::canonical(root, error);
}

DirTree::DirTree(const UniqueFd& root, Resolver resolver)
    : root_(root ? fcntl(root.get(), F_DUPFD_CLOEXEC, 0) : -1),
      use_openat2_(resolver == Resolver::kBest) {
  std::error_code error;
  if (root_) canonical_root_ = fs::canonical("/proc/self/fd/" + std::to_string(root_.get()), error);
}

UniqueFd DirTree::Open(std::string_view relative, int flags, mode_t mode) const {
  if (!root_) {
    errno = ENOENT;
    return UniqueFd();
  }
#ifdef RESOLVE_BENEATH
  if (use_openat2_) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    for (int attempt = 0; attempt < kOpenat2Tries; ++attempt) {
      const long fd = syscall(SYS_openat2, root_.get(), path.c_str(), &how, sizeof how);
      if (fd >= 0) return UniqueFd(static_cast<int>(fd));
      if (errno != EAGAIN) break;
    }
    // EXDEV may be an absolute link that names a place inside: the walk knows those.
    if (errno != ENOSYS && errno != EXDEV && errno != EAGAIN) return UniqueFd();
  }
#endif
  return WalkOpen(relative, flags, mode);
}

UniqueFd DirTree::WalkOpen(std::string_view relative, int flags, mode_t mode) const {
  std::optional<Location> at = Locate(relative);
  if (!at) return UniqueFd();
  // The last name is no link now; O_NOFOLLOW refuses one swapped in since.
  const char* name = at->name.empty() ? "." : at->name.c_str();
  return UniqueFd(openat(at->dir.get(), name, flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

std::optional<DirTree::Location> DirTree::Locate(std::string_view relative) const {
  if (!root_) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::vector<UniqueFd> parents;  // the directories walked into, below the root
  auto current = [&] { return parents.empty() ? root_.get() : parents.back().get(); };
  auto located = [&](std::string name) -> std::optional<Location> {
    UniqueFd dir(parents.empty() ? fcntl(root_.get(), F_DUPFD_CLOEXEC, 0)
                                 : parents.back().release());
    if (!dir) return std::nullopt;
    return Location{std::move(dir), std::move(name)};
  };
  std::deque<std::string> pending = Split(relative);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == "..") {
      if (parents.empty()) {
        errno = EXDEV;
        return std::nullopt;
      }
      parents.pop_back();
      continue;
    }
    char target[PATH_MAX];
    const ssize_t length = readlinkat(current(), name.c_str(), target, sizeof target);
    if (length >= 0) {
      if (++links > kMaxLinks || length == static_cast<ssize_t>(sizeof target)) {
        errno = ELOOP;
        return std::nullopt;
      }
      fs::path link(std::string(target, static_cast<size_t>(length)));
      if (link.is_absolute()) {
        // Inside only when it starts with the root's own canonical path.
        auto [root_end, link_at] =
            std::mismatch(canonical_root_.begin(), canonical_root_.end(), link.begin(), link.end());
        if (canonical_root_.empty() || root_end != canonical_root_.end()) {
          errno = EXDEV;
          return std::nullopt;
        }
        fs::path rest;
        for (; link_at != link.end(); ++link_at) rest /= *link_at;
        link = rest;
        parents.clear();
      }
      std::deque<std::string> expanded = Split(link.string());
      pending.insert(pending.begin(), expanded.begin(), expanded.end());
      continue;
    }
    if (errno != EINVAL && errno != ENOENT) return std::nullopt;  // EINVAL: no link
    if (pending.empty()) return located(name);
    if (errno == ENOENT) return std::nullopt;
    UniqueFd next(openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return std::nullopt;
    parents.push_back(std::move(next));
  }
  // The name ends at a directory: the root, or one reached through "..".
  return located(std::string());
}

}  // namespace pc

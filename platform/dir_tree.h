// A directory tree on the host that opens stay inside of, even while someone else changes it.
//
// Every open starts from a descriptor of the tree's root and resolves the name at the moment
// of the open: with the kernel's openat2 and RESOLVE_BENEATH where it has it, otherwise by
// walking the components one openat at a time without following links, reading each link and
// resolving its target the same way. A link leads somewhere only while it stays inside the
// tree (an absolute one that names a place inside it included); ".." never climbs above the
// root. So a link swapped in after a name was checked is never followed out of the tree.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// A host descriptor, closed with it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class DirTree {
 public:
  // How names are resolved: openat2 where the kernel has it, else the walk; the walk alone
  // (to check it on a kernel that has both).
  enum class Resolver { kBest, kWalk };

  explicit DirTree(const std::filesystem::path& root, Resolver resolver = Resolver::kBest);
  // The tree of a folder already open as root (the descriptor is duplicated): the same folder
  // whatever its path names by now.
  explicit DirTree(const UniqueFd& root, Resolver resolver = Resolver::kBest);

  // False when the root could not be opened: then every open fails.
  bool ok() const { return static_cast<bool>(root_); }
  // Opens relative ('/' between host names; "" or "." is the root) inside the tree with flags
  // (O_CLOEXEC is added). The descriptor, or -1 with errno set (EXDEV for a name that would
  // leave the tree).
  UniqueFd Open(std::string_view relative, int flags, mode_t mode = 0) const;

  // Where the entry relative names lies once every link on the way, its own last one
  // included, is followed: the directory that holds it (opened O_PATH) and its name there,
  // which is no link (or nothing yet). nullopt with errno set when it would leave the tree.
  struct Location {
    UniqueFd dir;
    std::string name;
  };
  std::optional<Location> Locate(std::string_view relative) const;

 private:
  UniqueFd WalkOpen(std::string_view relative, int flags, mode_t mode) const;

  UniqueFd root_;
  std::filesystem::path canonical_root_;  // to tell where an absolute link leads
  [[maybe_unused]] bool use_openat2_;     // unused where the headers have no openat2
};

}  // namespace pc

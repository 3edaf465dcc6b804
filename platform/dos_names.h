// DOS names on the host: 8.3 names in their 11-byte FCB form ("NAME    EXT"), DOS paths, and the
// host directory entries that DOS can see inside the data directory.
//
// A host entry is visible when its name already is a valid 8.3 name (any case) and it is a
// regular file or a directory; a symbolic link is visible only when it leads to such an entry
// inside the data directory. Nothing found here ever lies outside the data directory: every
// directory is read, and every link looked through, by an open inside its tree (DirTree).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_tree.h"

namespace pc {

using Fcb = std::array<char, 11>;
// A directory inside the data directory: host entry names from the data directory down.
using HostDir = std::vector<std::string>;

// DOS attribute bits.
namespace dos_attr {
inline constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08,
                         kDirectory = 0x10, kArchive = 0x20;
}

struct DirEntry {
  std::string host_name;  // "." and ".." for a subdirectory's own entries
  Fcb fcb{};
  std::string dos_name;  // "NAME.EXT", upper case
  uint8_t attributes = 0;
  uint32_t size_bytes = 0;
  uint16_t time = 0, date = 0;  // DOS packed time and date of the last write
};

// One name component in FCB form: upper-cased, name cut to 8 and extension to 3 as DOS does.
// With wildcards, '?' is kept and '*' fills the rest of its field with '?'. nullopt for an
// empty name, a second dot, or a character DOS does not allow in names.
std::optional<Fcb> ToFcb(std::string_view component, bool wildcards);
std::string FcbName(const Fcb& fcb);  // "NAME.EXT", or "NAME" without an extension
bool FcbMatches(const Fcb& pattern, const Fcb& name);
Fcb DotFcb(std::string_view dots);  // the FCB form of "." or ".."

// A DOS path: an optional "C:", '\' or '/' between components.
struct DosPath {
  bool other_drive = false;  // a drive other than C:, which is all there is
  bool from_root = false;
  std::vector<std::string> components;  // empty components dropped
};
DosPath ParseDosPath(std::string_view text);

class HostNames {
 public:
  explicit HostNames(std::filesystem::path root,
                     DirTree::Resolver resolver = DirTree::Resolver::kBest);
  // The tree of opened, a folder already open, which root names in messages.
  HostNames(std::filesystem::path root, const UniqueFd& opened,
            DirTree::Resolver resolver = DirTree::Resolver::kBest);

  std::filesystem::path HostPath(const HostDir& dir) const;
  // dir's host names, and then name when given, joined by '/' as the tree takes them.
  static std::string Relative(const HostDir& dir, std::string_view name = {});
  // Where every open of a name happens.
  const DirTree& tree() const { return tree_; }
  // The entries DOS sees in dir, sorted by DOS name; one entry per DOS name. nullopt when the
  // directory cannot be read.
  std::optional<std::vector<DirEntry>> List(const HostDir& dir) const;
  std::optional<DirEntry> Find(const HostDir& dir, const Fcb& name) const;
  // Walks components from start: ".", "..", or a directory's name. nullopt when one is missing,
  // is not a directory, or ".." would leave the data directory.
  std::optional<HostDir> Walk(HostDir start, std::span<const std::string> components) const;

 private:
  std::filesystem::path root_;
  DirTree tree_;
};

}  // namespace pc

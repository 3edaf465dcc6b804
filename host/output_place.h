// Where an output file goes: the folder it was checked in, opened once and held for as long as
// the output lives, and its name there. The file is made through the folder's descriptor under
// a temporary name of its own and renamed to its name once complete, so neither a link put at
// the name nor the folder's path swapped for another folder redirects what is written: a link
// at the name is replaced, its target left alone. A name that is a device or a pipe (/dev/null,
// /dev/full, a terminal) is written in place: those are streams, never files a rename could
// replace.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/dir_tree.h"

namespace host {

class OutputPlace {
 public:
  // file's folder opened and held; nothing, with the reason in error, when it cannot be.
  static std::optional<OutputPlace> Hold(const std::filesystem::path& file, std::string& error);
  // name in a folder already held; file is how messages name it.
  OutputPlace(std::shared_ptr<const pc::UniqueFd> folder, std::string name,
              std::filesystem::path file);

  // The folder no output may land in (the data folder): Commit refuses a place whose name has
  // come to lead into it.
  void Guard(std::shared_ptr<const pc::UniqueFd> forbidden) { forbidden_ = std::move(forbidden); }
  // Whether the name, as it is at this moment with every link followed, leads to a file of the
  // guarded folder or of a folder beneath it, or the held folder is one of those.
  bool LandsInGuarded() const;

  int folder() const { return folder_->get(); }
  const std::string& name() const { return name_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::shared_ptr<const pc::UniqueFd> folder_;
  std::string name_;
  std::filesystem::path file_;
  std::shared_ptr<const pc::UniqueFd> forbidden_;
};

// A file being written at a place: created (exclusively, no link followed) under a temporary
// name beside the place's name, put in place by Commit, removed if never committed.
class PlacedFile {
 public:
  PlacedFile() = default;
  ~PlacedFile() { Discard(); }
  PlacedFile(const PlacedFile&) = delete;
  PlacedFile& operator=(const PlacedFile&) = delete;

  // False with the reason in error.
  bool Create(const OutputPlace& place, std::string& error);
  int fd() const { return fd_.get(); }
  // Flushes the file to the disk and renames it to the place's name; a name that has come to
  // lead into the guarded folder is left as it is and the file removed. False with the reason
  // in error. The descriptor is closed either way.
  bool Commit(std::string& error);
  // Closes and removes the file.
  void Discard();

 private:
  std::optional<OutputPlace> place_;
  pc::UniqueFd fd_;
  std::string temporary_;  // empty: written in place (a device or a pipe)
};

// Whether a write by name to path would land in dir (held) or a folder beneath it: path with the
// links of its last component followed (a dangling link creates its target) lies there, or is a
// file of theirs under another name (a hard link).
bool Within(int dir, const std::filesystem::path& path);
// Whether folder, with every link followed, is dir (held) or lies beneath it.
bool FolderWithin(int dir, const std::filesystem::path& folder);

// Whether name is one a temporary file of a save or an output is given (TemporaryName's, the
// machine's saves'), or one an earlier version gave them (".NAME.new-PID-N").
bool IsTemporaryName(const std::string& name);

// A name for a temporary file beside name that no other process, nor this one, picks: name
// with a random part, in a form DOS cannot name.
std::string TemporaryName(const std::string& name);

}  // namespace host

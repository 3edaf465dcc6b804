// The user's own data folder: where DOS's current directory is when no --data is given. It is
// made from the built data files at the first run and never overwritten afterwards, so the
// settings the user saved survive rebuilds; a built file missing from it is copied in again.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/dir_tree.h"

namespace host {

// $XDG_DATA_HOME/veldrin, or $HOME/.local/share/veldrin when XDG_DATA_HOME is unset, empty or
// not an absolute path (the base directory rules ignore a relative one). Nothing when neither
// gives an absolute folder. Either argument may be null (the variable is unset).
std::optional<std::filesystem::path> UserDataDir(const char* xdg_data_home, const char* home);

// The same, from the process's environment.
std::optional<std::filesystem::path> UserDataDirFromEnvironment();

// Where the built data files are, for the executable at exe: beside an installed one
// (exe's ../share/veldrin/data), in the build tree it was built in (exe's ../data, as
// build/host/veldrin finds build/data), else the folder the build wrote them to (compiled in).
// The first that is a directory; nothing when none is.
std::optional<std::filesystem::path> FindBuiltDataDir(const std::filesystem::path& exe,
                                                      const std::filesystem::path& compiled_in);

// Makes user ready to run from: created and filled from built when it does not exist, every
// regular file of built with a name DOS can see that it lacks (names compared without regard to
// case, as DOS compares them) copied in, and with reset every one of them copied over the user's.
// built may be missing (nothing to copy from). Says on err, in one line, what it made, copied or
// put back. False, with a line on err, when user cannot be made or holds nothing to run from.
// Every file is written as a temporary file in the folder, flushed to the disk and renamed into
// place through the folder's descriptor, so a copy cut short leaves no short data file, only a
// temporary one (RemoveLeftovers), and a link at a data file's name is replaced by the file,
// its target left alone. A file of the user's that is empty while the built one is not is
// named, with --reset-data as the remedy.
bool PrepareUserDataDir(const std::filesystem::path& user,
                        const std::optional<std::filesystem::path>& built, bool reset,
                        std::ostream& err);

// The two halves of PrepareUserDataDir, for a launcher that holds the folder in between: user
// made when missing (made says so; false with a line on err when it cannot be), then the
// folder, opened (and locked) by the caller, filled. before_write runs before each write of a
// copy (tests end the process there).
bool MakeUserDataDir(const std::filesystem::path& user,
                     const std::optional<std::filesystem::path>& built, bool& made,
                     std::ostream& err);
void FillUserDataDir(const pc::UniqueFd& folder, const std::filesystem::path& user,
                     const std::optional<std::filesystem::path>& built, bool reset, bool made,
                     std::ostream& err, const std::function<void()>& before_write = {});

// Removes from the top of folder (held under its lock, so no run is writing in it) the
// temporary files interrupted writes left: a save's, a copy's, an output's.
void RemoveLeftovers(const pc::UniqueFd& folder);

}  // namespace host

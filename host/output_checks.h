// The launcher's outputs checked before the run: none may be a file of the data folder (the
// program's own files, which writing would destroy), and each must be one that can be written.
#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "host/launch_options.h"
#include "platform/dir_tree.h"

namespace host {

// Holds each output's folder in options.places, guarded against data (the data folder's
// descriptor), and checks it. Nothing when every output given in options may be written;
// otherwise, after one line on err for each output refused, the exit status: kBadOptionStatus
// when one lies in the data folder (an existing file or a new name, reached through any links,
// in the folder or one beneath it, or a hard link to one of its files), when two name one file
// (by device and inode, or by folder and name when it does not exist yet; devices and pipes may
// be shared), or when a window run's capture folder is the data folder or lies in it; else
// kCannotRunStatus when one cannot be written (a missing folder, a folder in the file's place).
// An output that takes the open but not the bytes (a full disk, /dev/full) shows only when it is
// written.
std::optional<int> CheckOutputs(LaunchOptions& options,
                                const std::shared_ptr<const pc::UniqueFd>& data, std::ostream& err);

}  // namespace host

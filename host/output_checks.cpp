#include "host/output_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/exit_statuses.h"

namespace host {

namespace {

// Why place cannot be written, or nothing when it looks as if it can.
std::optional<std::string> CannotWrite(const OutputPlace& place) {
  struct stat st {};
  if (fstatat(place.folder(), place.name().c_str(), &st, 0) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) {
      if (faccessat(place.folder(), place.name().c_str(), W_OK, 0) != 0) {
        return std::strerror(errno);
      }
      return std::nullopt;
    }
  }
  // A file is made beside the name and renamed to it: the folder must take both.
  if (faccessat(place.folder(), ".", W_OK | X_OK, 0) != 0) return std::strerror(errno);
  return std::nullopt;
}

// What place names, the same for every name of one file: a file's device and inode, or for a
// name with nothing there yet its folder's and the name. Nothing for a device or a pipe, which
// many outputs may share.
std::optional<std::tuple<dev_t, ino_t, std::string>> Identity(const OutputPlace& place) {
  struct stat st {};
  if (fstatat(place.folder(), place.name().c_str(), &st, 0) == 0) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return std::tuple{st.st_dev, st.st_ino, std::string()};
  }
  if (fstat(place.folder(), &st) != 0) return std::nullopt;
  return std::tuple{st.st_dev, st.st_ino, place.name()};
}

}  // namespace

std::optional<int> CheckOutputs(LaunchOptions& options,
                                const std::shared_ptr<const pc::UniqueFd>& data,
                                std::ostream& err) {
  std::vector<std::pair<const char*, std::filesystem::path>> outputs;
  if (options.wav) outputs.emplace_back("--wav", *options.wav);
  if (options.console) outputs.emplace_back("--console", *options.console);
  for (const Screenshot& shot : options.screenshots)
    outputs.emplace_back("--screenshot", shot.file);
  if (options.video) outputs.emplace_back("--video", *options.video);
  if (options.window_stats) outputs.emplace_back("--window-stats", *options.window_stats);
  if (options.record_keys) outputs.emplace_back("--record-keys", *options.record_keys);

  bool refused = false, unwritable = false;
  // The window's captures go into a folder of their own, never into the data.
  if (!options.headless && FolderWithin(data->get(), options.capture_dir)) {
    err << "veldrin: --capture-dir " << options.capture_dir.string()
        << ": that is in the data folder, which captures may not go into (give another with "
           "--capture-dir)\n";
    refused = true;
  }
  std::vector<std::pair<std::tuple<dev_t, ino_t, std::string>, std::string>> named;
  for (const auto& [flag, file] : outputs) {
    std::string error;
    std::optional<OutputPlace> place = OutputPlace::Hold(file, error);
    if (place) place->Guard(data);
    if (place && place->LandsInGuarded()) {
      err << "veldrin: " << flag << " " << file.string()
          << ": that is in the data folder, whose files it would overwrite (see --help)\n";
      refused = true;
      continue;
    }
    if (place) {
      if (std::optional<std::string> why = CannotWrite(*place)) error = *why;
    }
    if (!place || !error.empty()) {
      err << "veldrin: cannot write " << file.string() << ": " << error << "\n";
      unwritable = true;
      continue;
    }
    // One file for two outputs: the one written last would be all it holds.
    if (const auto identity = Identity(*place)) {
      const std::string output = std::string(flag) + " " + file.string();
      const auto same = std::find_if(named.begin(), named.end(),
                                     [&](const auto& other) { return other.first == *identity; });
      if (same != named.end()) {
        err << "veldrin: " << output << ": that is the file of " << same->second
            << " as well; give each output a file of its own\n";
        refused = true;
        continue;
      }
      named.emplace_back(*identity, output);
    }
    options.places.insert_or_assign(file, std::move(*place));
  }
  if (refused) return kBadOptionStatus;
  if (unwritable) return kCannotRunStatus;
  return std::nullopt;
}

}  // namespace host

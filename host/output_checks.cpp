#include "host/output_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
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

  bool refused = false, unwritable = false;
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
    options.places.insert_or_assign(file, std::move(*place));
  }
  if (refused) return kBadOptionStatus;
  if (unwritable) return kCannotRunStatus;
  return std::nullopt;
}

}  // namespace host

/*
 * Looks at the output files named in the options before the run, and refuses those that would land
 * in the data folder or cannot be written. WriteTarget first finds the path a write would really
 * reach; DataFolder then compares it by file identity, and CannotWrite asks the system about its
 * kind and permissions. The loop goes on after a refusal, so that one run reports all the bad
 * outputs.
 */
#include "host/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/launcher.h"

namespace host {

namespace {

// A file's identity, the same through every name and link that reaches it.
struct FileId {
  // Inode numbers are unique only within one device, so both must match.
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows links, so a link gets its target's identity; a path that cannot be reached gives
  // nothing.
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// The path a write to file would create or truncate: file itself with each link in its last
// component followed (a dangling link creates its target), made absolute.
std::filesystem::path WriteTarget(std::filesystem::path file) {
  std::error_code ec;
  file = std::filesystem::absolute(file, ec);
  // The limit of 40 ends the loop when links form a ring.
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(file, ec); ++hops) {
    const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
    if (ec) break;
    // A relative link counts from the folder that holds it: /out/a.wav pointing to ../data/x
    // becomes /out/../data/x, which weakly_canonical then makes /data/x.
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
  return ec ? file : resolved;
}

class DataFolder {
 public:
  explicit DataFolder(const std::filesystem::path& dir) : id_(IdOf(dir)) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
      // A link inside the folder is noted by what it points to, so that file counts as held even
      // when it lies elsewhere.
      if (std::optional<FileId> id = IdOf(it->path())) files_.push_back(*id);
    }
  }

  // Whether writing to target (as WriteTarget made it) would write into the folder.
  bool Holds(const std::filesystem::path& target) const {
    // Without this, a parent folder that is missing would compare equal to the empty id_ below and
    // count as held.
    if (!id_) return false;
    // An existing target may be a hard link outside the folder, which the walk up its parents
    // would miss.
    if (std::optional<FileId> id = IdOf(target)) {
      for (const FileId& file : files_) {
        if (file == *id) return true;
      }
    }
    // A new file has no identity yet, so its parents are compared: /data/sub/new.wav tries
    // /data/sub, then /data. The root is its own parent, which ends the loop.
    for (std::filesystem::path dir = target.parent_path();; dir = dir.parent_path()) {
      if (IdOf(dir) == id_) return true;
      if (dir == dir.parent_path()) return false;
    }
  }

 private:
  std::optional<FileId> id_;
  std::vector<FileId> files_;
};

// Why target cannot be written, or nothing when it looks as if it can.
std::optional<std::string> CannotWrite(const std::filesystem::path& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (access(target.c_str(), W_OK) != 0) return std::strerror(errno);
    return std::nullopt;
  }
  const std::filesystem::path dir = target.parent_path();
  if (stat(dir.c_str(), &st) != 0) return "no folder " + dir.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder";
  // Making a new file takes both write and search permission on its folder.
  if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return std::nullopt;
}

}  // namespace

std::optional<int> CheckOutputs(const LaunchOptions& options, const std::filesystem::path& data_dir,
                                std::ostream& err) {
  std::vector<std::pair<const char*, std::filesystem::path>> outputs;
  if (options.wav) outputs.emplace_back("--wav", *options.wav);
  if (options.console) outputs.emplace_back("--console", *options.console);
  for (const Screenshot& shot : options.screenshots)
    outputs.emplace_back("--screenshot", shot.file);
  if (options.video) outputs.emplace_back("--video", *options.video);
  if (options.window_stats) outputs.emplace_back("--window-stats", *options.window_stats);

  const DataFolder data(data_dir);
  bool refused = false, unwritable = false;
  for (const auto& [flag, file] : outputs) {
    const std::filesystem::path target = WriteTarget(file);
    // This test comes first, so a file in the data folder is reported as that even when it is also
    // unwritable.
    if (data.Holds(target)) {
      err << "veldrin: " << flag << " " << file.string()
          << ": that is in the data folder, whose files it would overwrite (see --help)\n";
      refused = true;
    } else if (std::optional<std::string> why = CannotWrite(target)) {
      err << "veldrin: cannot write " << file.string() << ": " << *why << "\n";
      unwritable = true;
    }
  }
  if (refused) return kBadOptionStatus;
  if (unwritable) return kCannotRunStatus;
  return std::nullopt;
}

}  // namespace host

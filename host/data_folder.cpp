#include "host/data_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <system_error>
#include <vector>

#include "platform/dos_names.h"

namespace host {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

// The folder's entries by their names in capitals: what DOS would see as one name.
std::map<std::string, fs::path> EntriesByDosName(const fs::path& dir) {
  std::map<std::string, fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.emplace(Upper(it->path().filename().string()), it->path());
  }
  return entries;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The places FindBuiltDataDir looks, in order.
std::vector<fs::path> BuiltDataCandidates(const fs::path& exe, const fs::path& compiled_in) {
  std::vector<fs::path> candidates;
  if (!exe.empty()) {
    const fs::path bin = exe.parent_path();
    candidates.push_back(bin.parent_path() / "share/veldrin/data");
    candidates.push_back(bin.parent_path() / "data");
  }
  candidates.push_back(compiled_in);
  return candidates;
}

}  // namespace

std::optional<fs::path> UserDataDir(const char* xdg_data_home, const char* home) {
  if (xdg_data_home && fs::path(xdg_data_home).is_absolute()) {
    return fs::path(xdg_data_home) / "veldrin";
  }
  if (home && fs::path(home).is_absolute()) return fs::path(home) / ".local/share/veldrin";
  return std::nullopt;
}

std::optional<fs::path> UserDataDirFromEnvironment() {
  return UserDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<fs::path> FindBuiltDataDir(const fs::path& exe, const fs::path& compiled_in) {
  for (const fs::path& dir : BuiltDataCandidates(exe, compiled_in)) {
    std::error_code ec;
    if (!dir.empty() && fs::is_directory(dir, ec)) return dir;
  }
  return std::nullopt;
}

bool PrepareUserDataDir(const fs::path& user, const std::optional<fs::path>& built, bool reset,
                        std::ostream& err) {
  std::error_code ec;
  const bool existed = fs::is_directory(user, ec);
  if (!existed) {
    if (!built) {
      err << "veldrin: no data folder: " << user.string()
          << " does not exist and the built data files are missing (give a folder with --data)\n";
      return false;
    }
    if (!fs::create_directories(user, ec) && ec) {
      err << "veldrin: cannot make the data folder " << user.string() << ": " << ec.message()
          << "\n";
      return false;
    }
  }
  if (!built) {
    if (reset) {
      err << "veldrin: --reset-data: the built data files are missing; " << user.string()
          << " stays as it is\n";
    }
    return true;
  }

  const std::map<std::string, fs::path> have = EntriesByDosName(user);
  std::vector<std::string> copied;
  for (const auto& [dos_name, source] : EntriesByDosName(*built)) {
    // Only files DOS can name are data files: not a half-written replacement left behind.
    if (!fs::is_regular_file(source, ec) || !pc::ToFcb(source.filename().string(), false)) continue;
    const auto existing = have.find(dos_name);
    if (existing != have.end() && !reset) continue;
    // Over the user's own entry of that name (whatever case it has), or beside the others.
    const fs::path target = existing != have.end() ? existing->second : user / source.filename();
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) {
      err << "veldrin: cannot copy " << source.string() << " to " << target.string() << ": "
          << ec.message() << "\n";
      continue;
    }
    copied.push_back(target.filename().string());
  }
  if (!existed) {
    err << "veldrin: made your data folder " << user.string() << " from the built data files\n";
  } else if (reset) {
    err << "veldrin: put the built data files back into " << user.string() << "\n";
  } else if (!copied.empty()) {
    err << "veldrin: " << JoinNames(copied) << " missing from " << user.string()
        << ": copied again from the built data files\n";
  }
  return true;
}

}  // namespace host

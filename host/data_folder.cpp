#include "host/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <system_error>
#include <vector>

#include "host/output_place.h"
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
    // emplace keeps the first entry met, so of Song.dat and SONG.DAT in one folder just one is
    // listed, depending on directory order.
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
  // The order is the preference, as FindBuiltDataDir takes the first folder that exists. For
  // /usr/bin/veldrin it tries /usr/share/veldrin/data, then /usr/data, then the compiled-in path.
  if (!exe.empty()) {
    const fs::path bin = exe.parent_path();
    candidates.push_back(bin.parent_path() / "share/veldrin/data");
    candidates.push_back(bin.parent_path() / "data");
  }
  candidates.push_back(compiled_in);
  return candidates;
}

// The path of what the held descriptor fd opened.
fs::path Held(const pc::UniqueFd& fd) {
  return fs::path("/proc/self/fd") / std::to_string(fd.get());
}

// Copies source into folder as name: into a temporary file, flushed to the disk, then renamed
// over name (a link there is replaced, its target left alone). before_write runs before each
// write. False with the reason in error; nothing is left behind but what a kill leaves, a
// temporary file that RemoveLeftovers takes away.
bool CopyInto(const pc::UniqueFd& folder, const fs::path& source, const std::string& name,
              std::string& error, const std::function<void()>& before_write) {
  const pc::UniqueFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  const std::string temporary = TemporaryName(name);
  pc::UniqueFd out(openat(folder.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in.get(), buffer.data(), buffer.size());
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      if (before_write) before_write();
      const ssize_t n = write(out.get(), buffer.data() + done, static_cast<size_t>(got - done));
      ok = n > 0;
      done += n > 0 ? n : 0;
    }
    if (!ok) break;
  }
  if (ok) ok = fsync(out.get()) == 0;
  out = pc::UniqueFd();
  if (ok) ok = renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) == 0;
  if (!ok) {
    error = std::strerror(errno);
    unlinkat(folder.get(), temporary.c_str(), 0);
  }
  return ok;
}

}  // namespace

std::optional<fs::path> UserDataDir(const char* xdg_data_home, const char* home) {
  // A relative or empty value is ignored as if unset, and the search moves on to home.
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

bool MakeUserDataDir(const fs::path& user, const std::optional<fs::path>& built, bool& made,
                     std::ostream& err) {
  std::error_code ec;
  made = false;
  if (fs::is_directory(user, ec)) return true;
  if (!built) {
    err << "veldrin: no data folder: " << user.string()
        << " does not exist and the built data files are missing (give a folder with --data)\n";
    return false;
  }
  if (!fs::create_directories(user, ec) && ec) {
    err << "veldrin: cannot make the data folder " << user.string() << ": " << ec.message() << "\n";
    return false;
  }
  made = true;
  return true;
}

void FillUserDataDir(const pc::UniqueFd& folder, const fs::path& user,
                     const std::optional<fs::path>& built, bool reset, bool made, std::ostream& err,
                     const std::function<void()>& before_write) {
  if (!built) {
    if (reset) {
      err << "veldrin: --reset-data: the built data files are missing; " << user.string()
          << " stays as it is\n";
    }
    return;
  }
  const fs::path here = Held(folder);
  const std::map<std::string, fs::path> have = EntriesByDosName(here);
  std::vector<std::string> copied, empty;
  std::error_code ec;
  for (const auto& [dos_name, source] : EntriesByDosName(*built)) {
    // Only files DOS can name are data files: not a half-written replacement left behind.
    if (!fs::is_regular_file(source, ec) || !pc::ToFcb(source.filename().string(), false)) continue;
    const auto existing = have.find(dos_name);
    if (existing != have.end() && !reset) {
      // Empty where the built one is not: what an interrupted copy of an earlier version left.
      struct stat st {};
      const uintmax_t built_size = fs::file_size(source, ec);
      if (!ec && built_size > 0 &&
          fstatat(folder.get(), existing->second.filename().c_str(), &st, 0) == 0 &&
          S_ISREG(st.st_mode) && st.st_size == 0) {
        empty.push_back(existing->second.filename().string());
      }
      continue;
    }
    // Over the user's own entry of that name (whatever case it has), or beside the others.
    const std::string name =
        (existing != have.end() ? existing->second : source).filename().string();
    std::string error;
    if (!CopyInto(folder, source, name, error, before_write)) {
      err << "veldrin: cannot copy " << source.string() << " to " << (user / name).string() << ": "
          << error << "\n";
      continue;
    }
    copied.push_back(name);
  }
  fsync(folder.get());
  if (made) {
    err << "veldrin: made your data folder " << user.string() << " from the built data files\n";
  } else if (reset) {
    err << "veldrin: put the built data files back into " << user.string() << "\n";
  } else if (!copied.empty()) {
    err << "veldrin: " << JoinNames(copied) << " missing from " << user.string()
        << ": copied again from the built data files\n";
  }
  if (!empty.empty()) {
    err << "veldrin: " << JoinNames(empty) << " in " << user.string()
        << (empty.size() == 1 ? " is" : " are") << " empty, the built "
        << (empty.size() == 1 ? "one is" : "ones are")
        << " not: --reset-data puts the built data files back\n";
  }
}

bool PrepareUserDataDir(const fs::path& user, const std::optional<fs::path>& built, bool reset,
                        std::ostream& err) {
  bool made = false;
  if (!MakeUserDataDir(user, built, made, err)) return false;
  const pc::UniqueFd folder(open(user.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    err << "veldrin: cannot open the data folder " << user.string() << ": " << std::strerror(errno)
        << "\n";
    return false;
  }
  FillUserDataDir(folder, user, built, reset, made, err);
  return true;
}

void RemoveLeftovers(const pc::UniqueFd& folder) {
  std::error_code ec;
  std::vector<std::string> leftovers;
  for (fs::directory_iterator it(Held(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsTemporaryName(name) && it->is_regular_file(ec)) leftovers.push_back(name);
  }
  for (const std::string& name : leftovers) unlinkat(folder.get(), name.c_str(), 0);
}

}  // namespace host

#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace pc {

namespace {

namespace fs = std::filesystem;

constexpr size_t kNameChars = 8, kExtensionChars = 3;

// The characters DOS accepts in a file name besides letters and digits. Bytes from 80h up are
// left out: host names are UTF-8, and DOS would see their bytes as other characters.
bool NameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Fills one field of an FCB name; false for a character DOS does not allow.
bool FillField(std::string_view text, bool wildcards, char* field, size_t width) {
  // The caller has blank-filled the field, so a text shorter than width leaves its padding in
  // place.
  size_t at = 0;
  for (char c : text) {
    if (wildcards && c == '*') {
      std::fill(field + at, field + width, '?');
      return true;
    }
    if (!NameChar(c) && !(wildcards && c == '?')) return false;
    if (at < width) field[at++] = Upper(c);  // DOS cuts longer names silently
  }
  return true;
}

// DOS packed date and time: year since 1980 in 7 bits, two-second units.
void PackTime(time_t seconds, uint16_t& time, uint16_t& date) {
  // The result is in the host's local time. For example, 15 March 1994 13:45:30 packs to date
  // 1C6Fh (14, 3, 15) and time 6DAFh (13, 45, 15).
  std::tm t{};
  localtime_r(&seconds, &t);
  int year = t.tm_year + 1900;
  if (year < 1980) {  // the first moment DOS can date: 1 January 1980, 00:00:00
    year = 1980;
    t.tm_mon = t.tm_hour = t.tm_min = t.tm_sec = 0;
    t.tm_mday = 1;
  } else if (year > 2107) {  // the last: 31 December 2107, 23:59:58
    year = 2107;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
  }
  date = static_cast<uint16_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  time = static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

}  // namespace

std::optional<Fcb> ToFcb(std::string_view component, bool wildcards) {
  const size_t dot = component.find('.');
  const std::string_view name = component.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  // A leading dot leaves the name empty, so ".", ".." and host dot files are refused here; a
  // second dot is refused too. "FOO." passes with a blank extension.
  if (name.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
  Fcb fcb;
  fcb.fill(' ');
  if (!FillField(name, wildcards, fcb.data(), kNameChars) ||
      !FillField(extension, wildcards, fcb.data() + kNameChars, kExtensionChars)) {
    return std::nullopt;
  }
  return fcb;
}

std::string FcbName(const Fcb& fcb) {
  auto trimmed = [](std::string_view field) {
    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an
    // empty string.
    return field.substr(0, field.find_last_not_of(' ') + 1);
  };
  const std::string_view all(fcb.data(), fcb.size());
  std::string name(trimmed(all.substr(0, kNameChars)));
  const std::string_view extension = trimmed(all.substr(kNameChars));
  if (!extension.empty()) name.append(".").append(extension);
  return name;
}

bool FcbMatches(const Fcb& pattern, const Fcb& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// Builds the form ToFcb refuses to make; dots must fit in the FCB, as nothing is cut here.
Fcb DotFcb(std::string_view dots) {
  Fcb fcb;
  fcb.fill(' ');
  std::copy(dots.begin(), dots.end(), fcb.begin());
  return fcb;
}

DosPath ParseDosPath(std::string_view text) {
  DosPath path;
  if (text.size() >= 2 && text[1] == ':') {
    if (Upper(text[0]) != 'C') {
      path.other_drive = true;
      return path;
    }
    text.remove_prefix(2);
  }
  // "C:FOO" has no separator after the drive, so it stays relative to the current directory.
  path.from_root = !text.empty() && (text[0] == '\\' || text[0] == '/');
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    // Empty pieces are dropped, so doubled and trailing separators do not count: "\A\\B\" gives A
    // and B. "." and ".." are kept for the caller to handle.
    if (end > start) path.components.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

// The tree is built from the member, as the parameter has been moved from; root_ must therefore be
// declared before tree_.
HostNames::HostNames(fs::path root, DirTree::Resolver resolver)
    : root_(std::move(root)), tree_(root_, resolver) {}

HostNames::HostNames(fs::path root, const UniqueFd& opened, DirTree::Resolver resolver)
    : root_(std::move(root)), tree_(opened, resolver) {}

fs::path HostNames::HostPath(const HostDir& dir) const {
  fs::path path = root_;
  for (const std::string& name : dir) path /= name;
  return path;
}

// The data directory itself, with no name given, comes out as an empty string; there is never a
// separator added in front.
std::string HostNames::Relative(const HostDir& dir, std::string_view name) {
  std::string path;
  for (const std::string& part : dir) path.append(path.empty() ? "" : "/").append(part);
  if (!name.empty()) path.append(path.empty() ? "" : "/").append(name);
  return path;
}

std::optional<std::vector<DirEntry>> HostNames::List(const HostDir& dir) const {
  UniqueFd dir_fd = tree_.Open(Relative(dir), O_RDONLY | O_DIRECTORY);
  if (!dir_fd) return std::nullopt;
  DIR* stream = fdopendir(dir_fd.get());
  if (!stream) return std::nullopt;
  // Released only after fdopendir succeeds: before that dir_fd must still close the descriptor,
  // afterwards closedir does.
  dir_fd.release();  // the stream owns it now
  std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, closedir);
  std::vector<DirEntry> entries;
  while (const dirent* host = readdir(stream)) {
    DirEntry entry;
    entry.host_name = host->d_name;
    const std::optional<Fcb> fcb = ToFcb(entry.host_name, false);
    if (!fcb) continue;
    entry.fcb = *fcb;
    entry.dos_name = FcbName(*fcb);
    std::string upper = entry.host_name;
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    // ToFcb cuts long names, so "longfilename.txt" became "LONGFILE.TXT"; the comparison drops it
    // rather than show a shortened name.
    if (entry.dos_name != upper) continue;  // not an 8.3 name as it stands

    struct stat st {};
    if (fstatat(dirfd(stream), host->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // What the link leads to, looked at through an open that stays inside.
      const UniqueFd target = tree_.Open(Relative(dir, entry.host_name), O_PATH);
      // This overwrites st, so the type, size and time below are the target's; a link that cannot
      // be opened is left out.
      if (!target || fstat(target.get(), &st) != 0) continue;
    }
    if (S_ISDIR(st.st_mode)) {
      entry.attributes = dos_attr::kDirectory;
    } else if (S_ISREG(st.st_mode)) {
      entry.attributes = dos_attr::kArchive;
      if (!(st.st_mode & S_IWUSR)) entry.attributes |= dos_attr::kReadOnly;
      entry.size_bytes = static_cast<uint32_t>(
          std::min<uintmax_t>(static_cast<uintmax_t>(st.st_size), UINT32_MAX));
    } else {
      continue;  // pipes, sockets and devices would block or mean nothing to DOS
    }
    PackTime(st.st_mtime, entry.time, entry.date);
    entries.push_back(std::move(entry));
  }
  // Sorting puts equal DOS names side by side, which the unique below relies on; "README" sorts
  // before "readme" and is kept.
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
    return a.dos_name != b.dos_name ? a.dos_name < b.dos_name : a.host_name < b.host_name;
  });
  // Host names that differ only in case are one DOS name: the first in host order stands.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const DirEntry& a, const DirEntry& b) { return a.fcb == b.fcb; }),
                entries.end());
  return entries;
}

std::optional<DirEntry> HostNames::Find(const HostDir& dir, const Fcb& name) const {
  std::optional<std::vector<DirEntry>> entries = List(dir);
  if (!entries) return std::nullopt;
  auto it = std::find_if(entries->begin(), entries->end(),
                         [&](const DirEntry& e) { return e.fcb == name; });
  if (it == entries->end()) return std::nullopt;
  return std::move(*it);
}

// start is a copy, so a failed walk leaves the caller's directory as it was. With no components it
// is returned without a look at the host.
std::optional<HostDir> HostNames::Walk(HostDir start,
                                       std::span<const std::string> components) const {
  for (const std::string& component : components) {
    if (component == ".") continue;
    if (component == "..") {
      if (start.empty()) return std::nullopt;  // above the data directory
      start.pop_back();
      continue;
    }
    const std::optional<Fcb> fcb = ToFcb(component, false);
    if (!fcb) return std::nullopt;
    const std::optional<DirEntry> entry = Find(start, *fcb);
    if (!entry || !(entry->attributes & dos_attr::kDirectory)) return std::nullopt;
    // The host's own spelling is stored, not the program's, so the path can be opened on a
    // case-sensitive host.
    start.push_back(entry->host_name);
  }
  return start;
}

}  // namespace pc

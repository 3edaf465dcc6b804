/*
 * Sorts file names into kinds by extension, and keeps a list of reported events without
 * duplicates. The two parts share no state.
 */
#include "platform/observations.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pc {

namespace {

struct Kind {
  std::array<std::string_view, 5> extensions;  // unused places empty
  FileKind kind;
};

constexpr uint64_t kKiB = 1024, kMiB = 1024 * kKiB;
constexpr Kind kKinds[] = {
    {{"PCX", "BMP", "GIF", "LBM"}, {"picture", 1 * kMiB}},
    {{"S3M", "MOD", "XM", "MTM", "IT"}, {"module", 4 * kMiB}},
    {{"TXT", "CFG", "INI", "DOC", "NFO"}, {"text or settings file", 256 * kKiB}},
};

}  // namespace

FileKind KindOf(std::string_view name) {
  // The path goes first, so that a dot in a directory name, as in "A.PCX\README", is not taken for
  // the start of an extension.
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind('.');
  // An empty extension has to leave here: it would equal the unused places in kKinds, and "NOTES."
  // would pass for a picture.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const Kind& kind : kKinds) {
    if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) !=
        kind.extensions.end()) {
      return kind.kind;
    }
  }
  return {};
}

bool Observations::Report(Observation o) {
  // Equality covers the variant's alternative and all its fields, so the same file name with
  // another size is a new entry.
  if (std::find(all_.begin(), all_.end(), o) != all_.end()) return false;
  all_.push_back(std::move(o));
  return true;
}

}  // namespace pc

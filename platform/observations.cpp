#include "platform/observations.h"

#include <algorithm>
#include <cctype>

namespace pc {

const FileKind* KindOf(std::string_view name, std::span<const FileKind> kinds) {
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return nullptr;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const FileKind& kind : kinds) {
    if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) !=
        kind.extensions.end()) {
      return &kind;
    }
  }
  return nullptr;
}

bool Observations::Report(Observation o) {
  // Equality covers the variant's alternative and all its fields, so the same file name with
  // another size is a new entry.
  if (std::find(all_.begin(), all_.end(), o) != all_.end()) return false;
  all_.push_back(std::move(o));
  return true;
}

}  // namespace pc

#include "host/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

bool WriteFileBytes(const std::filesystem::path& file,
                    std::initializer_list<std::span<const uint8_t>> parts, std::string& error) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  bool written = true;
  for (std::span<const uint8_t> part : parts) {
    if (!part.empty() && std::fwrite(part.data(), 1, part.size(), out) != part.size()) {
      written = false;
    }
  }
  const int saved_errno = errno;
  if (std::fclose(out) != 0 || !written) {
    error = std::strerror(written ? errno : saved_errno);
    return false;
  }
  return true;
}

}  // namespace host

#include "host/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

OutputFile::~OutputFile() {
  std::string ignored;
  Close(ignored);
}

bool OutputFile::Open(const OutputPlace& place, std::string& error) {
  Close(error);
  errno_ = 0;
  if (!placed_.Create(place, error)) return false;
  const int fd = fcntl(placed_.fd(), F_DUPFD_CLOEXEC, 0);
  out_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!out_) {
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    placed_.Discard();
    return false;
  }
  return true;
}

bool OutputFile::Open(const std::filesystem::path& file, std::string& error) {
  const std::optional<OutputPlace> place = OutputPlace::Hold(file, error);
  return place && Open(*place, error);
}

void OutputFile::Fail() {
  // Later errors do not replace the first. EIO stands in when errno is 0, since 0 here means no
  // failure.
  if (errno_ == 0) errno_ = errno != 0 ? errno : EIO;
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
  if (!out_ || errno_ != 0 || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) Fail();
}

void OutputFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!out_ || errno_ != 0) return;
  if (std::fseek(out_, static_cast<long>(offset), SEEK_SET) != 0) return Fail();
  Write(bytes);
  if (std::fseek(out_, 0, SEEK_END) != 0) Fail();
}

bool OutputFile::Close(std::string& error) {
  if (!out_) return true;
  if (std::fflush(out_) != 0) Fail();
  if (std::fclose(out_) != 0) Fail();
  out_ = nullptr;
  if (errno_ != 0) {
    error = std::strerror(errno_);
    placed_.Discard();
    return false;
  }
  return placed_.Commit(error);
}

bool WriteWholeOutput(const OutputPlace& place, std::string_view text, std::string& error) {
  OutputFile out;
  if (!out.Open(place, error)) return false;
  out.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return out.Close(error);
}

}  // namespace host

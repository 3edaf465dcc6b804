// An output file of the launcher, written as the run goes: a write that fails is remembered and
// reported when the file is closed, so callers write on and check once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates file. False with a reason in error.
  bool Open(const std::filesystem::path& file, std::string& error);
  bool is_open() const { return out_ != nullptr; }
  void Write(std::span<const uint8_t> bytes);
  // Writes bytes at offset from the start, then goes back to the end.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  // Flushes and closes. False with the reason of the first failure in error.
  bool Close(std::string& error);

 private:
  void Fail();

  std::FILE* out_ = nullptr;
  int errno_ = 0;  // of the first failure, 0 while every write went through
};

}  // namespace host

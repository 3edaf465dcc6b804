// An output file of the launcher, written as the run goes: a write that fails is remembered and
// reported when the file is closed, so callers write on and check once. The file is made at its
// place under a temporary name and gets its own name when closed (output_place.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "host/output_place.h"

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file at place, or in file's folder. False with a reason in error.
  bool Open(const OutputPlace& place, std::string& error);
  bool Open(const std::filesystem::path& file, std::string& error);
  bool is_open() const { return out_ != nullptr; }
  void Write(std::span<const uint8_t> bytes);
  // Writes bytes at offset from the start, then goes back to the end.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  // Flushes, closes and puts the file in place. False with the reason of the first failure in
  // error (then the file is not put in place).
  bool Close(std::string& error);

 private:
  void Fail();

  PlacedFile placed_;
  std::FILE* out_ = nullptr;
  int errno_ = 0;  // of the first failure, 0 while every write went through
};

// Writes text as the whole file at place. False with a reason in error.
bool WriteWholeOutput(const OutputPlace& place, std::string_view text, std::string& error);

}  // namespace host

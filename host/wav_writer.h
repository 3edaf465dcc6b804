// The card's output as a WAV file: 8-bit unsigned mono PCM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "host/output_file.h"

namespace host {

// The rate at which the intro's time constant makes the card play: 1,000,000 / 22 Hz.
inline constexpr uint32_t kWavRateHz = 45455;

// A WAV file written as the sound comes: the samples go straight to the file and Close puts
// their count into the header, so a recording of any length costs no memory.
class WavFile {
 public:
  // Creates or truncates file, with a header of no samples yet. False with a reason in error.
  bool Open(const std::filesystem::path& file, uint32_t rate_hz, std::string& error);
  bool is_open() const { return file_.is_open(); }
  // Samples beyond what one WAV file can count are left out, and Close reports it.
  void Append(std::span<const uint8_t> samples);
  // Adds the pad byte of an odd chunk, makes the header's sizes right and closes the file.
  // False with a reason in error when anything could not be written.
  bool Close(std::string& error);

 private:
  OutputFile file_;
  uint32_t rate_hz_ = 0;
  uint64_t data_bytes_ = 0;
  bool too_long_ = false;
};

}  // namespace host

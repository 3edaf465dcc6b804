// The card's output as a WAV file: 8-bit unsigned mono PCM at the card's rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "host/output_file.h"

namespace host {

// A WAV file written as the sound comes: the samples go straight to the file and Close puts
// their count and their rate into the header, so a recording of any length costs no memory.
//
// A WAV file has one rate: that of its first samples. Samples that come at another rate (the
// program set another time constant) go in all the same, byte for byte as the card played
// them, and play at the file's rate. A file that gets no samples names the rate it was opened
// with.
class WavFile {
 public:
  // Starts the file at place (or in file's folder), with a header of no samples yet at
  // rate_hz; Close puts it in place. False with a reason in error.
  bool Open(const OutputPlace& place, uint32_t rate_hz, std::string& error);
  bool Open(const std::filesystem::path& file, uint32_t rate_hz, std::string& error);
  bool is_open() const { return file_.is_open(); }
  // Samples played at rate_hz. Samples beyond what one WAV file can count are left out, and
  // Close reports it.
  void Append(std::span<const uint8_t> samples, uint32_t rate_hz);
  // Adds the pad byte of an odd chunk, makes the header's sizes right and closes the file.
  // False with a reason in error when anything could not be written.
  bool Close(std::string& error);

 private:
  OutputFile file_;
  uint32_t rate_hz_ = 0;  // the header's: the first samples' from their Append on
  uint64_t data_bytes_ = 0;
  bool too_long_ = false;
};

}  // namespace host

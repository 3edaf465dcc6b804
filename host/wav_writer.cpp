#include "host/wav_writer.h"

#include <array>
#include <cstring>

namespace host {

namespace {

// RIFF sizes are 32-bit, and a chunk of odd length is followed by a pad byte.
constexpr uint32_t kHeaderBytes = 44;
// The largest count, 4294967250, gives a RIFF size of 36 + 4294967250 = 4294967286, which still
// fits 32 bits.
constexpr uint64_t kMaxDataBytes = UINT32_MAX - kHeaderBytes - 1;

using Header = std::array<uint8_t, kHeaderBytes>;

void Put32(Header& out, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(Header& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutTag(Header& out, size_t at, const char (&tag)[5]) {
  std::memcpy(&out[at], tag, 4);
}

Header MakeHeader(uint32_t data_bytes, uint32_t rate_hz) {
  Header header{};
  PutTag(header, 0, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes, but includes the pad: 5 samples
  // give 36 + 5 + 1 = 42 in a file of 50 bytes, while the data field stays 5.
  Put32(header, 4, kHeaderBytes - 8 + data_bytes + (data_bytes & 1));
  PutTag(header, 8, "WAVE");
  PutTag(header, 12, "fmt ");
  Put32(header, 16, 16);
  Put16(header, 20, 1);  // PCM
  Put16(header, 22, 1);  // mono
  Put32(header, 24, rate_hz);
  Put32(header, 28, rate_hz);  // bytes per second: one byte per sample
  Put16(header, 32, 1);        // block align
  Put16(header, 34, 8);        // bits per sample, unsigned
  PutTag(header, 36, "data");
  Put32(header, 40, data_bytes);
  return header;
}

}  // namespace

bool WavFile::Open(const std::filesystem::path& file, uint32_t rate_hz, std::string& error) {
  const std::optional<OutputPlace> place = OutputPlace::Hold(file, error);
  return place && Open(*place, rate_hz, error);
}

bool WavFile::Open(const OutputPlace& place, uint32_t rate_hz, std::string& error) {
  if (!file_.Open(place, error)) return false;
  rate_hz_ = rate_hz;
  data_bytes_ = 0;
  too_long_ = false;
  file_.Write(MakeHeader(0, rate_hz_));
  return true;
}

void WavFile::Append(std::span<const uint8_t> samples, uint32_t rate_hz) {
  if (samples.empty()) return;
  if (data_bytes_ == 0) rate_hz_ = rate_hz;
  if (samples.size() > kMaxDataBytes - data_bytes_) {
    too_long_ = true;
    samples = samples.first(kMaxDataBytes - data_bytes_);
  }
  file_.Write(samples);
  data_bytes_ += samples.size();
}

bool WavFile::Close(std::string& error) {
  // A file that was never opened closes with success, so a run without a WAV needs no special
  // case.
  if (!file_.is_open()) return true;
  const auto data_bytes = static_cast<uint32_t>(data_bytes_);
  const uint8_t pad[1] = {0};
  if (data_bytes & 1) file_.Write(pad);
  file_.WriteAt(0, MakeHeader(data_bytes, rate_hz_));
  if (!file_.Close(error)) return false;
  if (too_long_) {
    error = "too much sound for one WAV file (the rest was left out)";
    return false;
  }
  return true;
}

}  // namespace host

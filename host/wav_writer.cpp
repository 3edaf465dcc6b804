#include "host/wav_writer.h"

#include <vector>

#include "host/output_file.h"

namespace host {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool WriteWav(const std::filesystem::path& file, std::span<const uint8_t> samples, uint32_t rate_hz,
              std::string& error) {
  // RIFF sizes are 32-bit, and a chunk of odd length is followed by a pad byte.
  constexpr uint32_t kHeaderBytes = 44;
  if (samples.size() > UINT32_MAX - kHeaderBytes - 1) {
    error = "too much sound for one WAV file";
    return false;
  }
  const auto data_bytes = static_cast<uint32_t>(samples.size());
  const uint32_t pad = data_bytes & 1;

  std::vector<uint8_t> header;
  PutTag(header, "RIFF");
  Put32(header, kHeaderBytes - 8 + data_bytes + pad);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  Put32(header, 16);
  Put16(header, 1);  // PCM
  Put16(header, 1);  // mono
  Put32(header, rate_hz);
  Put32(header, rate_hz);  // bytes per second: one byte per sample
  Put16(header, 1);        // block align
  Put16(header, 8);        // bits per sample, unsigned
  PutTag(header, "data");
  Put32(header, data_bytes);

  const uint8_t pad_byte[1] = {0};
  return WriteFileBytes(file, {header, samples, std::span(pad_byte, pad)}, error);
}

}  // namespace host

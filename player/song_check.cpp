#include "player/song_check.h"

#include <cstdarg>
#include <cstdio>

#include "player/module_layout.h"

namespace {

using namespace module_layout;

// The words of a reason, formatted in one buffer.
[[gnu::format(printf, 1, 2)]] std::string Words(const char* format, ...) {
  char text[200];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// 300496 as "300,496", in out.
void Grouped(char (&out)[16], uint32_t n) {
  char digits[11];
  const int count = std::snprintf(digits, sizeof digits, "%u", n);
  int o = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out[o++] = ',';
    out[o++] = digits[i];
  }
  out[o] = '\0';
}

// The file as LoadSong's DOS reads see it: a read gets what lies between its position and the
// end, the position moves on by what it got, and what a read did not get reads as 0 (as
// LoadReader gives it). The first read that the file could not fill is kept by its part's
// name ("pattern %d") and number.
class SongReads {
 public:
  explicit SongReads(std::span<const uint8_t> file) : file_(file) {}

  uint8_t U8(uint64_t at) const { return at < file_.size() ? file_[at] : 0; }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }

  void Read(uint16_t count, const char* part, int number = 0) {
    const uint64_t left = position_ < file_.size() ? file_.size() - position_ : 0;
    const uint64_t got = std::min<uint64_t>(count, left);
    position_ += got;
    if (got < count && !short_part_) {
      short_part_ = part;
      short_number_ = number;
    }
  }
  void ReadAt(uint32_t position, uint16_t count, const char* part, int number = 0) {
    position_ = position;
    Read(count, part, number);
  }
  std::optional<std::string> CutShort() const {
    if (!short_part_) return std::nullopt;
    char part[64];
    std::snprintf(part, sizeof part, short_part_, short_number_);
    return Words("%s runs past the end of the file", part);
  }

 private:
  std::span<const uint8_t> file_;
  uint64_t position_ = 0;
  const char* short_part_ = nullptr;
  int short_number_ = 0;
};

// The samples and their records, as far as the file's instrument headers tell: what
// SampleMemory would have to hold for all of them.
uint32_t SampleBytes(const SongReads& in, uint32_t first, uint8_t instruments) {
  uint32_t bytes = uint32_t{kInstrumentRecordBytes} * instruments;
  for (uint16_t k = 0; k < instruments; ++k) {
    const uint32_t h = InstrumentHeaderAt(first, k);
    if (in.U8(h) != 0) bytes += in.U16(h + kSampleLengthAt);
  }
  return bytes;
}

// Why LoadSong refuses patterns of channels: more than its pattern memory holds.
std::string PatternsRefusal(uint8_t patterns, uint8_t channels) {
  char bytes[16], limit[16];
  Grouped(bytes, PatternBytes(channels, patterns));
  Grouped(limit, kPatternMemoryLimit);
  return Words(
      "%u patterns of %u channels take %s bytes; the player's pattern memory holds %s, at most "
      "%u patterns",
      unsigned{patterns}, unsigned{channels}, bytes, limit,
      kPatternMemoryLimit / PatternBytes(channels, 1));
}

// Why LoadSong refuses samples that take sample_bytes with their records.
std::string SamplesRefusal(uint32_t sample_bytes) {
  char bytes[16], limit[16];
  Grouped(bytes, sample_bytes);
  Grouped(limit, kSampleMemoryBytes);
  return Words(
      "its samples and their 16-byte records take %s bytes; the player's sample memory holds %s",
      bytes, limit);
}

// LoadSong's reads, in its order, up to a refusal; returns the refusal's reason.
std::optional<std::string> ReadSong(SongReads& in) {
  in.ReadAt(0, kHeaderBytes, "its header");
  const uint8_t orders = in.U8(kOrderCountAt), instruments = in.U8(kInstrumentCountAt);
  const uint8_t patterns = in.U8(kPatternCountAt);
  int enabled = 0;
  for (int c = 0; c < kChannelSettings; ++c)
    enabled += in.U8(kChannelSettingsAt + c) < kFirstDisabledSetting;
  const uint8_t channels = PlayedChannels(enabled);
  if (channels == 0) return "it enables no channel";
  if (!PatternsFit(channels, patterns)) return PatternsRefusal(patterns, channels);
  in.ReadAt(kHeaderBytes, std::min<uint8_t>(orders, kOrderListBytes), "its order list");

  for (uint8_t p = 0; p < patterns; ++p) {
    const uint16_t pointer = PatternPointerAt(orders, instruments, p);
    in.ReadAt(pointer, 2, "pattern %d's parapointer", p);
    const uint32_t at = in.U16(pointer) * uint32_t{16};
    in.ReadAt(at, 2, "pattern %d", p);
    // The packed bytes follow their length, from where its read ended.
    in.Read(in.U16(at), "pattern %d", p);
  }

  const uint16_t pointer = InstrumentPointerAt(orders);
  in.ReadAt(pointer, 2, "its first instrument's parapointer");
  const uint32_t first = in.U16(pointer) * uint32_t{16};
  uint32_t used = uint32_t{kInstrumentRecordBytes} * instruments;
  for (uint16_t k = 0; k < instruments; ++k) {
    const uint32_t h = InstrumentHeaderAt(first, k);
    in.ReadAt(h, kInstrumentFieldBytes, "instrument %d's header", k + 1);
    if (in.U8(h) == 0) continue;  // an empty slot: no sample
    const uint16_t length = in.U16(h + kSampleLengthAt);
    if (!SampleFits(used, length)) return SamplesRefusal(SampleBytes(in, first, instruments));
    const uint32_t segment =
        uint32_t{in.U8(h + kSampleSegmentAt)} << 16 | in.U16(h + kSampleSegmentAt + 1);
    in.ReadAt(segment * 16, length, "instrument %d's sample", k + 1);
    used += length;
  }
  return {};
}

}  // namespace

SongCheck CheckSong(std::span<const uint8_t> file) {
  SongReads in(file);
  SongCheck check;
  check.refusal = ReadSong(in);
  check.cut_short = in.CutShort();
  return check;
}

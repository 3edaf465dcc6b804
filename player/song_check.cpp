#include "player/song_check.h"

#include <functional>

#include "player/module_layout.h"

namespace {

using namespace module_layout;

std::string Thousands(uint64_t n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}

// The file as LoadSong's DOS reads see it: a read gets what lies between its position and the
// end, the position moves on by what it got, and what a read did not get reads as 0 (as
// LoadReader gives it).
class SongReads {
 public:
  explicit SongReads(std::span<const uint8_t> file) : file_(file) {}

  uint8_t U8(uint64_t at) const { return at < file_.size() ? file_[at] : 0; }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }

  void Seek(uint32_t position) { position_ = position; }
  // A read of count bytes from the position, for the part part() names.
  void Read(uint16_t count, const std::function<std::string()>& part) {
    const uint64_t left = position_ < file_.size() ? file_.size() - position_ : 0;
    const uint64_t got = std::min<uint64_t>(count, left);
    position_ += got;
    if (got < count && !cut_short_) cut_short_ = part() + " runs past the end of the file";
  }
  void ReadAt(uint32_t position, uint16_t count, const std::function<std::string()>& part) {
    Seek(position);
    Read(count, part);
  }
  const std::optional<std::string>& cut_short() const { return cut_short_; }

 private:
  std::span<const uint8_t> file_;
  uint64_t position_ = 0;
  std::optional<std::string> cut_short_;
};

std::function<std::string()> Part(std::string what) {
  return [what] { return what; };
}
std::function<std::string()> Numbered(const char* before, int n, const char* after) {
  return [=] { return before + std::to_string(n) + after; };
}

// The samples and their records, as far as the file's instrument headers tell: what
// SampleMemory would have to hold for all of them.
uint64_t SampleBytes(const SongReads& in, uint32_t first, uint8_t instruments) {
  uint64_t bytes = uint64_t{kInstrumentRecordBytes} * instruments;
  for (uint16_t k = 0; k < instruments; ++k) {
    const uint32_t h = InstrumentHeaderAt(first, k);
    if (in.U8(h) != 0) bytes += in.U16(h + kSampleLengthAt);
  }
  return bytes;
}

std::optional<std::string> ReadSong(SongReads& in) {
  in.ReadAt(0, kHeaderBytes, Part("its header"));
  const uint8_t orders = in.U8(kOrderCountAt), instruments = in.U8(kInstrumentCountAt);
  const uint8_t patterns = in.U8(kPatternCountAt);
  int enabled = 0;
  for (int c = 0; c < kChannelSettings; ++c)
    enabled += in.U8(kChannelSettingsAt + c) < kFirstDisabledSetting;
  const uint8_t channels = PlayedChannels(enabled);
  if (channels == 0) return "it enables no channel";
  if (!PatternsFit(channels, patterns))
    return std::to_string(patterns) + " patterns of " + std::to_string(channels) +
           " channels take " + Thousands(PatternBytes(channels, patterns)) +
           " bytes; the player's pattern memory holds " + Thousands(kPatternMemoryLimit) +
           ", at most " + std::to_string(kPatternMemoryLimit / PatternBytes(channels, 1)) +
           " patterns";
  in.ReadAt(kHeaderBytes, std::min<uint8_t>(orders, kOrderListBytes), Part("its order list"));

  for (uint8_t p = 0; p < patterns; ++p) {
    const uint16_t pointer = PatternPointerAt(orders, instruments, p);
    in.ReadAt(pointer, 2, Numbered("pattern ", p, "'s parapointer"));
    const uint32_t at = in.U16(pointer) * uint32_t{16};
    in.ReadAt(at, 2, Numbered("pattern ", p, ""));
    // The packed bytes follow their length, from where its read ended.
    in.Read(in.U16(at), Numbered("pattern ", p, ""));
  }

  const uint16_t pointer = InstrumentPointerAt(orders);
  in.ReadAt(pointer, 2, Part("its first instrument's parapointer"));
  const uint32_t first = in.U16(pointer) * uint32_t{16};
  uint32_t used = uint32_t{kInstrumentRecordBytes} * instruments;
  for (uint16_t k = 0; k < instruments; ++k) {
    const uint32_t h = InstrumentHeaderAt(first, k);
    in.ReadAt(h, kInstrumentFieldBytes, Numbered("instrument ", k + 1, "'s header"));
    if (in.U8(h) == 0) continue;  // an empty slot: no sample
    const uint16_t length = in.U16(h + kSampleLengthAt);
    if (!SampleFits(used, length))
      return "its samples and their 16-byte records take " +
             Thousands(SampleBytes(in, first, instruments)) +
             " bytes; the player's sample memory holds " + Thousands(kSampleMemoryBytes);
    const uint32_t segment =
        uint32_t{in.U8(h + kSampleSegmentAt)} << 16 | in.U16(h + kSampleSegmentAt + 1);
    in.ReadAt(segment * 16, length, Numbered("instrument ", k + 1, "'s sample"));
    used += length;
  }
  return std::nullopt;
}

}  // namespace

SongCheck CheckSong(std::span<const uint8_t> file) {
  SongReads in(file);
  SongCheck check;
  check.refusal = ReadSong(in);
  check.cut_short = in.cut_short();
  return check;
}

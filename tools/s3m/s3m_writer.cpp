#include "tools/s3m/s3m_writer.h"

#include <stdexcept>

namespace s3m {
namespace {

constexpr size_t kHeaderBytes = 0x60;
constexpr size_t kInstrumentHeaderBytes = 80;
constexpr uint8_t kTypeModule = 0x10;
constexpr uint16_t kTrackerVersion = 0x1320;  // Scream Tracker 3.20
constexpr uint16_t kUnsignedSamples = 2;
constexpr uint8_t kChannelUnused = 0xFF;
constexpr uint8_t kFlagLoop = 1;
constexpr uint8_t kHasNote = 0x20, kHasVolume = 0x40, kHasCommand = 0x80;

class Out {
 public:
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t>& bytes() { return bytes_; }

  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  // A fixed-size text field, zero-padded; the last byte stays zero when zero_terminated.
  void Text(const std::string& text, size_t width, bool zero_terminated) {
    const size_t room = zero_terminated ? width - 1 : width;
    for (size_t i = 0; i < width; ++i) U8(i < room && i < text.size() ? text[i] : 0);
  }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void AlignToParagraph() { Zeros((16 - size() % 16) % 16); }
  uint16_t Paragraph() const {
    if (size() % 16 != 0 || size() / 16 > 0xFFFF) throw std::length_error("s3m: file too large");
    return static_cast<uint16_t>(size() / 16);
  }
  void Patch16(size_t at, uint16_t v) {
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Channel settings as a tracker assigns them: left and right outputs alternate over the 16
// sample channels, the AdLib channels follow.
uint8_t ChannelSetting(int channel) {
  if (channel < 16) return static_cast<uint8_t>(channel % 2 == 0 ? channel / 2 : 8 + channel / 2);
  return static_cast<uint8_t>(channel);
}

void WritePattern(Out& out, const Pattern& pattern, int channels) {
  const size_t start = out.size();
  out.U16(0);  // packed length, patched below
  for (const auto& row : pattern.rows) {
    for (int c = 0; c < channels; ++c) {
      const Cell& cell = row[c];
      uint8_t what = 0;
      if (cell.note != kNoNote || cell.instrument != 0) what |= kHasNote;
      if (cell.volume != kNoVolume) what |= kHasVolume;
      if (cell.command != 0 || cell.info != 0) what |= kHasCommand;
      if (what == 0) continue;
      out.U8(static_cast<uint8_t>(what | c));
      if (what & kHasNote) {
        out.U8(cell.note);
        out.U8(cell.instrument);
      }
      if (what & kHasVolume) out.U8(cell.volume);
      if (what & kHasCommand) {
        out.U8(cell.command);
        out.U8(cell.info);
      }
    }
    out.U8(0);
  }
  // The stored length counts the length word itself, as Scream Tracker writes it.
  const size_t length = out.size() - start;
  if (length > 0xFFFF) throw std::length_error("s3m: packed pattern too large");
  out.Patch16(start, static_cast<uint16_t>(length));
}

}  // namespace

std::vector<uint8_t> Write(const Module& module) {
  if (module.channels < 1 || module.channels > Pattern::kMaxChannels)
    throw std::invalid_argument("s3m: channel count must be 1 to 32");
  if (module.orders.size() > 0xFFFF || module.instruments.size() > 0xFFFF ||
      module.patterns.size() > 0xFFFF)
    throw std::invalid_argument("s3m: too many orders, instruments or patterns");
  const auto orders = static_cast<uint16_t>(module.orders.size());
  const auto instruments = static_cast<uint16_t>(module.instruments.size());
  const auto patterns = static_cast<uint16_t>(module.patterns.size());

  Out out;
  out.Text(module.title, 28, true);
  out.U8(0x1A);
  out.U8(kTypeModule);
  out.U16(0);
  out.U16(orders);
  out.U16(instruments);
  out.U16(patterns);
  out.U16(0);  // flags
  out.U16(kTrackerVersion);
  out.U16(kUnsignedSamples);
  out.Text("SCRM", 4, false);
  out.U8(module.global_volume);
  out.U8(module.initial_speed);
  out.U8(module.initial_tempo);
  out.U8(module.master_volume);
  out.U8(16);    // ultra-click removal, as Scream Tracker 3.20 sets it
  out.U8(0);     // no panning table follows
  out.Zeros(8);  // reserved
  out.U16(0);    // no special data
  for (int c = 0; c < 32; ++c) out.U8(c < module.channels ? ChannelSetting(c) : kChannelUnused);
  if (out.size() != kHeaderBytes) throw std::logic_error("s3m: module header size");
  out.bytes().insert(out.bytes().end(), module.orders.begin(), module.orders.end());
  const size_t instrument_pointers = out.size();
  out.Zeros(2 * size_t{instruments});
  const size_t pattern_pointers = out.size();
  out.Zeros(2 * size_t{patterns});
  out.AlignToParagraph();

  // Instrument headers back to back: 80 bytes are five paragraphs, so every header starts at a
  // paragraph of its own and the next follows at once.
  std::vector<size_t> memseg_at(instruments);
  for (uint16_t k = 0; k < instruments; ++k) {
    const Instrument& in = module.instruments[k];
    out.Patch16(instrument_pointers + 2 * k, out.Paragraph());
    const size_t header = out.size();
    const bool sampled = in.type != 0;
    out.U8(in.type);
    out.Text(in.filename, 12, false);
    memseg_at[k] = out.size();
    out.Zeros(3);  // MemSeg, patched when the sample data is placed
    out.U32(sampled ? static_cast<uint32_t>(in.data.size()) : 0);
    out.U32(sampled ? in.loop_begin : 0);
    out.U32(sampled ? in.loop_end : 0);
    out.U8(in.volume);
    out.U8(0);  // reserved
    out.U8(0);  // not packed
    out.U8(sampled && in.loop ? kFlagLoop : 0);
    out.U32(in.c2spd);
    out.Zeros(12);  // tracker's internal fields
    out.Text(in.name, 28, true);
    out.Text(sampled ? "SCRS" : "", 4, false);
    if (out.size() - header != kInstrumentHeaderBytes) throw std::logic_error("s3m: header size");
  }

  for (uint16_t p = 0; p < patterns; ++p) {
    out.AlignToParagraph();
    out.Patch16(pattern_pointers + 2 * p, out.Paragraph());
    WritePattern(out, module.patterns[p], module.channels);
  }

  for (uint16_t k = 0; k < instruments; ++k) {
    const Instrument& in = module.instruments[k];
    if (in.type == 0 || in.data.empty()) continue;
    out.AlignToParagraph();
    // MemSeg is a 24-bit paragraph number: its high byte first, then its low word.
    const size_t paragraph = out.size() / 16;
    if (paragraph > 0xFFFFFF) throw std::length_error("s3m: file too large");
    out.bytes()[memseg_at[k]] = static_cast<uint8_t>(paragraph >> 16);
    out.Patch16(memseg_at[k] + 1, static_cast<uint16_t>(paragraph));
    out.bytes().insert(out.bytes().end(), in.data.begin(), in.data.end());
  }
  out.AlignToParagraph();
  return std::move(out.bytes());
}

}  // namespace s3m

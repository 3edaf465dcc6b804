#include "tools/render/module_check.h"

#include <algorithm>
#include <set>

#include "player/module_layout.h"
#include "player/player_data.h"
#include "player/song_check.h"

namespace render {
namespace {

using namespace module_layout;
constexpr uint8_t kHasNote = 0x20, kHasVolume = 0x40, kHasCommand = 0x80;
// The commands the player acts on: A speed, B jump, C break, E/F slides, J arpeggio,
// O sample offset, T tempo.
constexpr const char* kPlayedCommands = "ABCEFJOT";

// Little-endian reads by file offset that stay inside the vector: a byte past the end reads as 0.
// Only a reference is kept, so the vector must outlive this object.
class Bytes {
 public:
  explicit Bytes(const std::vector<uint8_t>& b) : b_(b) {}
  // Compares n with the bytes left instead of adding at + n, which could wrap around; the first
  // test keeps the subtraction from going below zero.
  bool Has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint8_t U8(size_t at) const { return at < b_.size() ? b_[at] : 0; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
  uint32_t U32(size_t at) const { return U16(at) | uint32_t{U16(at + 2)} << 16; }
  size_t size() const { return b_.size(); }

 private:
  const std::vector<uint8_t>& b_;
};

// The command letters a pattern's packed events use, and those given an info of 00; false
// when its data runs past the file.
bool ScanPattern(const Bytes& in, size_t at, std::set<char>& commands, std::set<char>& zero) {
  if (!in.Has(at, 2)) return false;
  const size_t end = at + 2 + in.U16(at);
  if (end > in.size()) return false;
  // Ends at 64 rows or at the end of the packed data, whichever comes first; a zero byte closes a
  // row.
  for (size_t i = at + 2, rows = 0; i < end && rows < 64;) {
    const uint8_t what = in.U8(i++);
    if (what == 0) {
      ++rows;
      continue;
    }
    // The optional fields come in this fixed order, and each must be stepped over even when its
    // value is not wanted, or the next byte would be misread as an event. A0h, for example, is
    // followed by two note bytes and two command bytes.
    if (what & kHasNote) i += 2;
    if (what & kHasVolume) ++i;
    if (what & kHasCommand) {
      const uint8_t command = in.U8(i);
      // Numbers 1 to 26 map to A to Z, so 20 is T; others have no letter and are left out.
      if (command >= 1 && command <= 26) {
        commands.insert(static_cast<char>('A' + command - 1));
        if (in.U8(i + 1) == 0) zero.insert(static_cast<char>('A' + command - 1));
      }
      i += 2;
    }
  }
  return true;
}

}  // namespace

ModuleCheck CheckModule(const std::vector<uint8_t>& module) {
  ModuleCheck check;
  auto& notes = check.notes;
  // What the loader refuses and where its reads run past the file: its own judgement.
  const SongCheck song = CheckSong(module);
  if (song.refusal) check.errors.push_back(*song.refusal);
  if (song.cut_short)
    check.warnings.push_back("it is cut short: " + *song.cut_short +
                             "; the player plays on with what its memory held in place of the "
                             "rest");
  const Bytes in(module);
  if (in.U8(0x2C) != 'S' || in.U8(0x2D) != 'C' || in.U8(0x2E) != 'R' || in.U8(0x2F) != 'M')
    check.warnings.push_back(
        "its header lacks \"SCRM\" at offset 2Ch, so it is probably no S3M module; the player "
        "reads it as one all the same");
  // The player keeps only the low byte of each count.
  const uint8_t orders = in.U8(kOrderCountAt), instruments = in.U8(kInstrumentCountAt),
                patterns = in.U8(kPatternCountAt);
  if (in.U16(kOrderCountAt) > 255 || in.U16(kInstrumentCountAt) > 255 ||
      in.U16(kPatternCountAt) > 255)
    notes.push_back(
        "it counts more than 255 orders, instruments or patterns; the player keeps the low byte "
        "of each count");
  int enabled = 0;
  for (int c = 0; c < kChannelSettings; ++c)
    enabled += in.U8(kChannelSettingsAt + c) < kFirstDisabledSetting;
  if (enabled > kChannelSlots)
    notes.push_back("it enables " + std::to_string(enabled) +
                    " channels; the player mixes the first 8 and drops the others' events");
  if (orders == 0)
    notes.push_back(
        "its order list is empty; the player still plays its whole 128-entry list (pattern 0 "
        "throughout when nothing was loaded before)");
  if (orders > kOrderListBytes)
    notes.push_back("its order list has " + std::to_string(orders) +
                    " entries; the player keeps the first 128");
  const size_t pointers = InstrumentPointerAt(orders);

  // Trackers stop at the first 255 and skip 254; the player plays both as a pattern without
  // events, and it never plays the list's last entry.
  bool markers = false;
  for (int i = 0; i + 1 < orders; ++i) markers = markers || in.U8(kHeaderBytes + i) >= 254;
  if (markers)
    notes.push_back(
        "its order list has markers (254 or 255) before its end; the player plays "
        "each as 64 empty rows");
  if (orders >= 2 && in.U8(pointers - 1) < 254)
    notes.push_back("its last order entry (pattern " + std::to_string(in.U8(pointers - 1)) +
                    ") is never played; trackers end the list with 255");

  bool signed_samples = in.U16(0x2A) == 1, wide = false, tuned = false, long_sample = false;
  int other_types = 0;
  // The player reads every instrument header 80 bytes after the first one's parapointer.
  const uint32_t first_header = in.U16(pointers) * 16u;
  for (int k = 0; k < instruments; ++k) {
    const size_t h = InstrumentHeaderAt(first_header, static_cast<uint16_t>(k));
    if (!in.Has(h, kInstrumentFieldBytes)) break;  // the file ends: the warning says where
    const uint8_t type = in.U8(h);
    if (type == 0) continue;
    if (type != 1) ++other_types;
    const uint32_t length = in.U32(h + kSampleLengthAt);
    long_sample = long_sample || length > 0xFFFF;
    wide = wide || (in.U8(h + 0x1F) & 6) != 0;
    tuned = tuned || in.U32(h + 0x20) != kStandardC2spd;
  }
  if (other_types > 0)
    notes.push_back(std::to_string(other_types) +
                    " instruments are not samples (AdLib); the player reads them as samples");
  if (signed_samples)
    notes.push_back("its samples are signed; the player plays every sample as unsigned 8-bit");
  if (wide)
    notes.push_back("it has 16-bit or stereo samples; the player plays their bytes as 8-bit mono");
  if (long_sample)
    notes.push_back("a sample is longer than 65,535 bytes; the player keeps the first 65,535");
  if (tuned)
    notes.push_back(
        "a sample's C2SPD is not 8363; the player ignores it and plays every sample "
        "at the note table's pitch");

  std::set<char> commands, zero;
  for (int p = 0; p < patterns; ++p) {
    const size_t at = in.U16(PatternPointerAt(orders, instruments, static_cast<uint8_t>(p))) * 16u;
    if (at == 0) {
      // Trackers write a parapointer of 0 for an empty pattern; the player reads it anyway.
      notes.push_back("pattern " + std::to_string(p) +
                      " has no data (parapointer 0); the player reads its events from the "
                      "file's first bytes");
      continue;
    }
    if (!ScanPattern(in, at, commands, zero)) break;  // the file ends: the warning says where
  }
  std::string ignored;
  for (char c : commands)
    if (std::string(kPlayedCommands).find(c) == std::string::npos) ignored += c;
  // Trackers take 00 as a value for these; the player keeps the channel's last info instead.
  std::string literal;
  for (char c : {'A', 'B', 'T'})
    if (zero.count(c)) literal += std::string(literal.empty() ? "" : ", ") + c + "00";
  if (!literal.empty())
    notes.push_back("the player plays its " + literal +
                    " with the channel's last info, not 00 (it keeps the last info for every "
                    "command given 00)");
  if (!ignored.empty())
    notes.push_back("the player ignores its commands " + ignored +
                    " (it plays A, B, C, E, F, J, "
                    "O and T)");
  return check;
}

}  // namespace render

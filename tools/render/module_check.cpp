/*
 * Walks an S3M module from its header through channel settings, order list, parapointers and
 * instrument headers to its patterns, comparing each with the player's limits. Damage that leaves
 * nothing further to follow ends the check early; an exceeded limit is only recorded, so one call
 * can report several errors. Reads go through Bytes, which gives 0 past the end, and separate
 * range checks report a file that is cut short. Sample traits and command letters are first
 * gathered over their loops, so that each trait gives one note however often it occurs.
 */
#include "tools/render/module_check.h"

#include <algorithm>
#include <set>

namespace render {
namespace {

constexpr size_t kHeaderBytes = 0x60;
constexpr uint8_t kFirstDisabledSetting = 0x20;
constexpr uint32_t kStandardC2spd = 8363;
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

std::string Thousands(uint64_t n) {
  std::string s = std::to_string(n);
  // Works from the right so that each comma leaves the positions still to come unchanged: 1234567
  // becomes 1234,567 and then 1,234,567.
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}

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
  auto& errors = check.errors;
  auto& notes = check.notes;
  const Bytes in(module);
  if (module.size() < kHeaderBytes) {
    errors.push_back("it is " + Thousands(module.size()) +
                     " bytes long, shorter than an S3M header (96 bytes)");
    return check;
  }
  if (in.U8(0x2C) != 'S' || in.U8(0x2D) != 'C' || in.U8(0x2E) != 'R' || in.U8(0x2F) != 'M') {
    errors.push_back("it is not an S3M module: its header lacks \"SCRM\" at offset 2Ch");
    return check;
  }
  // The player keeps only the low byte of each count.
  const int orders = in.U8(0x20), instruments = in.U8(0x22), patterns = in.U8(0x24);
  // A count of 256 has a low byte of 0, so such an order list is also reported as empty below.
  if (in.U16(0x20) > 255 || in.U16(0x22) > 255 || in.U16(0x24) > 255)
    errors.push_back("it counts more than 255 orders, instruments or patterns");
  int enabled = 0;
  // A setting below 20h counts as enabled, and each true comparison adds 1.
  for (int c = 0; c < 32; ++c) enabled += in.U8(0x40 + c) < kFirstDisabledSetting;
  const int channels = std::min(enabled, kPlayerChannels);
  if (enabled == 0) errors.push_back("it enables no channel");
  if (enabled > kPlayerChannels)
    notes.push_back("it enables " + std::to_string(enabled) +
                    " channels; the player mixes the first 8 and drops the others' events");
  const uint32_t pattern_bytes = 320u * static_cast<uint32_t>(channels * patterns);
  // With 8 channels a pattern takes 2,560 bytes, so 25 fit and 26 (66,560 bytes) do not. Testing
  // channels first also keeps the division in the message from dividing by zero.
  if (channels > 0 && pattern_bytes > kPatternMemoryBytes)
    errors.push_back(std::to_string(patterns) + " patterns of " + std::to_string(channels) +
                     " channels take " + Thousands(pattern_bytes) +
                     " bytes; the player's pattern memory holds " + Thousands(kPatternMemoryBytes) +
                     ", at most " + std::to_string(kPatternMemoryBytes / (320u * channels)) +
                     " patterns");
  if (orders == 0) errors.push_back("its order list is empty");
  if (orders > kPlayerOrders)
    notes.push_back("its order list has " + std::to_string(orders) +
                    " entries; the player keeps the first 128");
  // The parapointers directly follow the order list: two bytes for each instrument, then two for
  // each pattern.
  const size_t pointers = kHeaderBytes + static_cast<size_t>(orders);
  if (!in.Has(pointers, 2u * static_cast<size_t>(instruments + patterns))) {
    errors.push_back("it is cut short: its parapointers lie past the end of the file");
    return check;
  }

  // Trackers stop at the first 255 and skip 254; the player plays both as a pattern without
  // events, and it never plays the list's last entry.
  bool markers = false;
  // The bound leaves out the last entry, where a marker is the normal end of the list.
  for (int i = 0; i + 1 < orders; ++i) markers = markers || in.U8(kHeaderBytes + i) >= 254;
  if (markers)
    notes.push_back(
        "its order list has markers (254 or 255) before its end; the player plays "
        "each as 64 empty rows");
  if (orders >= 2 && in.U8(pointers - 1) < 254)
    notes.push_back("its last order entry (pattern " + std::to_string(in.U8(pointers - 1)) +
                    ") is never played; trackers end the list with 255");

  // Every instrument takes its 16-byte record, including the empty ones that the loop skips.
  uint64_t sample_bytes = 16u * static_cast<uint64_t>(instruments);
  bool signed_samples = in.U16(0x2A) == 1, wide = false, tuned = false, long_sample = false;
  int other_types = 0;
  // The player reads every instrument header 80 bytes after the first one's parapointer.
  const size_t first_header = in.U16(pointers) * 16u;
  for (int k = 0; k < instruments; ++k) {
    const size_t h = first_header + 80u * static_cast<size_t>(k);
    // 24h bytes reach just past the C2SPD value at 20h, the last field read here. Later headers
    // lie further on and would fail too, so one error is enough.
    if (!in.Has(h, 0x24)) {
      errors.push_back("it is cut short: instrument " + std::to_string(k + 1) +
                       "'s header lies past the end of the file");
      break;
    }
    const uint8_t type = in.U8(h);
    if (type == 0) continue;
    if (type != 1) ++other_types;
    const uint32_t length = in.U32(h + 0x10);
    // The sample's paragraph number has its high byte at 0Dh and its low word at 0Eh: 01h and
    // 0002h make 10002h, which is file offset 100020h.
    const size_t data = (uint32_t{in.U8(h + 0x0D)} << 16 | in.U16(h + 0x0E)) * 16u;
    if (!in.Has(data, length & 0xFFFF))
      errors.push_back("it is cut short: instrument " + std::to_string(k + 1) +
                       "'s sample lies past the end of the file");
    long_sample = long_sample || length > 0xFFFF;
    sample_bytes += length & 0xFFFF;
    wide = wide || (in.U8(h + 0x1F) & 6) != 0;
    tuned = tuned || in.U32(h + 0x20) != kStandardC2spd;
  }
  if (sample_bytes > kSampleMemoryBytes)
    errors.push_back("its samples and their 16-byte records take " + Thousands(sample_bytes) +
                     " bytes; the player's sample memory holds " + Thousands(kSampleMemoryBytes));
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
    // Pattern parapointers come after those of the instruments and count in 16-byte units, so
    // 0040h means offset 400h.
    const size_t at = in.U16(pointers + 2u * static_cast<size_t>(instruments + p)) * 16u;
    if (at == 0) {
      // Trackers write a parapointer of 0 for an empty pattern; the player reads it anyway.
      notes.push_back("pattern " + std::to_string(p) +
                      " has no data (parapointer 0); the player reads its events from the "
                      "file's first bytes");
      continue;
    }
    if (!ScanPattern(in, at, commands, zero)) {
      errors.push_back("it is cut short: pattern " + std::to_string(p) +
                       " lies past the end of the file");
      // Patterns after this one are not scanned, so the command notes below cover only what was
      // read up to here.
      break;
    }
  }
  std::string ignored;
  // The set is sorted, so the ignored letters appear once each in alphabetical order.
  for (char c : commands)
    if (std::string(kPlayedCommands).find(c) == std::string::npos) ignored += c;
  // Trackers take 00 as a value for these; the player keeps the channel's last info instead.
  std::string literal;
  // Joins the letters found with an info of 00, for example as "A00, T00".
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

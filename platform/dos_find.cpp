// The directory searches 4Eh find first and 4Fh find next, into the disk transfer area.
//
// DTA layout, as DOS fills it: 00h-14h the search state (below), 15h the attribute found,
// 16h time, 18h date, 1Ah size (dword), 1Eh the name "NAME.EXT", zero-terminated, 13 bytes.
// Search state here: 00h drive (3 = C:), 01h-0Bh the pattern in FCB form, 0Ch the search
// attribute, 0Dh the index of the next directory entry, 0Fh which directory (an index into
// the directories searched so far), 11h-14h zero. Find next reads it back and checks it, so a
// program that changed its DTA meets "no more files", never a stray read.
#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace {

constexpr uint8_t kDriveC = 3;  // DOS numbers drives from A: = 1
constexpr uint16_t kStateDrive = 0x00, kStatePattern = 0x01, kStateAttributes = 0x0C,
                   kStateIndex = 0x0D, kStateDir = 0x0F, kStateBytes = 0x15;
constexpr uint16_t kFoundAttributes = 0x15, kFoundTime = 0x16, kFoundDate = 0x18, kFoundSize = 0x1A,
                   kFoundName = 0x1E, kFoundNameBytes = 13;

// Hidden, system and directory entries are found only when the search asks for them; plain
// and read-only files always are.
constexpr uint8_t kAskedFor = dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory;

}  // namespace

void Dos::FindFirst(Regs& regs) {
  const uint8_t attributes = regs.cl();
  const Resolved resolved = ResolveParent(Far{regs.dx, regs.ds});
  if (resolved.error) return Fail(regs, dos_error::kPathNotFound);
  const std::optional<Fcb> pattern = ToFcb(resolved.last, true);
  std::optional<std::vector<DirEntry>> entries = names_.List(resolved.dir);
  if (!pattern || !entries) {
    return Fail(regs, pattern ? dos_error::kPathNotFound : dos_error::kFileNotFound);
  }
  if (!resolved.dir.empty()) {
    // A subdirectory's own entries come first, dated as the directory itself.
    HostDir parent = resolved.dir;
    parent.pop_back();
    DirEntry self;
    if (const std::optional<Fcb> name = ToFcb(resolved.dir.back(), false)) {
      self = names_.Find(parent, *name).value_or(DirEntry{});
    }
    self.attributes = dos_attr::kDirectory;
    self.size_bytes = 0;
    for (const char* dots : {"..", "."}) {
      self.host_name = self.dos_name = dots;
      self.fcb = DotFcb(dots);
      entries->insert(entries->begin(), self);
    }
  }
  auto [it, added] = search_ids_.try_emplace(resolved.dir, static_cast<uint16_t>(searches_.size()));
  if (added) searches_.emplace_back();
  searches_[it->second].entries = std::move(*entries);

  // A search for the volume label alone finds only the label, and this disk has none.
  if (attributes == dos_attr::kVolume || !FindFrom(it->second, 0, *pattern, attributes)) {
    return Fail(regs, dos_error::kNoMoreFiles);
  }
  regs.carry = false;
}

void Dos::FindNext(Regs& regs) {
  const Memory& memory = machine_.memory();
  Fcb pattern;
  for (size_t i = 0; i < pattern.size(); ++i) {
    pattern[i] = static_cast<char>(memory.Read8(dta_ + static_cast<uint16_t>(kStatePattern + i)));
  }
  const uint16_t dir_id = memory.Read16(dta_ + kStateDir);
  const bool valid = memory.Read8(dta_ + kStateDrive) == kDriveC && dir_id < searches_.size();
  if (!valid || !FindFrom(dir_id, memory.Read16(dta_ + kStateIndex), pattern,
                          memory.Read8(dta_ + kStateAttributes))) {
    return Fail(regs, dos_error::kNoMoreFiles);
  }
  regs.carry = false;
}

bool Dos::FindFrom(uint16_t dir_id, uint16_t index, const Fcb& pattern, uint8_t attributes) {
  const std::vector<DirEntry>& entries = searches_[dir_id].entries;
  for (size_t i = index; i < entries.size() && i < 0xFFFF; ++i) {
    const DirEntry& e = entries[i];
    if (!FcbMatches(pattern, e.fcb) || (e.attributes & kAskedFor & ~attributes)) continue;
    Memory& memory = machine_.memory();
    for (uint16_t b = 0; b < kStateBytes; ++b) memory.Write8(dta_ + b, 0);
    memory.Write8(dta_ + kStateDrive, kDriveC);
    for (size_t c = 0; c < pattern.size(); ++c) {
      memory.Write8(dta_ + static_cast<uint16_t>(kStatePattern + c),
                    static_cast<uint8_t>(pattern[c]));
    }
    memory.Write8(dta_ + kStateAttributes, attributes);
    memory.Write16(dta_ + kStateIndex, static_cast<uint16_t>(i + 1));
    memory.Write16(dta_ + kStateDir, dir_id);
    memory.Write8(dta_ + kFoundAttributes, e.attributes);
    memory.Write16(dta_ + kFoundTime, e.time);
    memory.Write16(dta_ + kFoundDate, e.date);
    memory.Write32(dta_ + kFoundSize, e.size_bytes);
    for (uint16_t c = 0; c < kFoundNameBytes; ++c) {
      const uint8_t byte = c < e.dos_name.size() ? static_cast<uint8_t>(e.dos_name[c]) : 0;
      memory.Write8(dta_ + static_cast<uint16_t>(kFoundName + c), byte);
    }
    return true;
  }
  return false;
}

}  // namespace pc

#include "startup/directory.h"

#include "platform/pc.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "startup/program_entry.h"

namespace {

constexpr uint8_t kDosService = 0x21;
constexpr uint8_t kGetDta = 0x2F;
constexpr uint8_t kFindFirst = 0x4E;
constexpr uint8_t kFindNext = 0x4F;

// Where the find services leave an entry in the disk transfer area.
constexpr uint16_t kDtaAttribute = 0x15;
constexpr uint16_t kDtaName = 0x1E;
constexpr uint16_t kNameBytes = 12;
constexpr uint8_t kAttributeBits = 0x1F;  // the archive bit is ignored
constexpr uint16_t kDirRecordBytes = 16;  // one paragraph
constexpr uint8_t kMaxDirEntries = 255;

constexpr uint8_t kPlainFiles = 0x00;
constexpr uint8_t kDirectories = 0x10;

// One search of the current directory, entry by entry through the current DTA.
class Search {
 public:
  // Finds the first entry; false when there is none (DOS errors end a search like its end).
  bool First(pc::Far pattern, uint8_t attribute) {
    pc::Regs dta;
    dta.set_ah(kGetDta);
    pc::Int(kDosService, dta);
    dta_ = pc::Far{dta.bx, dta.es};
    pc::Regs regs;
    regs.set_ah(kFindFirst);
    regs.cx = attribute;
    regs.ds = pattern.segment;
    regs.dx = pattern.offset;
    pc::Int(kDosService, regs);
    return !regs.carry;
  }
  // Finds the next entry whose attribute, masked, equals attribute.
  bool NextMatching(uint8_t attribute) {
    for (;;) {
      pc::Regs regs;
      regs.set_ah(kFindNext);
      pc::Int(kDosService, regs);
      if (regs.carry) return false;
      if ((pc::Peek8(dta_ + kDtaAttribute) & kAttributeBits) == attribute) return true;
    }
  }
  // The entry's record: the first 12 bytes of its name field, then zeros.
  void WriteRecord(pc::Far to) const {
    for (uint16_t i = 0; i < kNameBytes; ++i) pc::Poke8(to + i, pc::Peek8(dta_ + kDtaName + i));
    for (uint16_t i = kNameBytes; i < kDirRecordBytes; ++i) pc::Poke8(to + i, 0);
  }

 private:
  pc::Far dta_{};
};

}  // namespace

uint8_t DirCount(pc::Far pattern, uint8_t attribute) {
  Search search;
  if (!search.First(pattern, attribute)) return 0;
  // The first entry counts whatever its attribute; the count stops at 255.
  uint8_t count = 1;
  while (count < kMaxDirEntries && search.NextMatching(attribute)) ++count;
  return count;
}

void DirList(pc::Far pattern, pc::Far destination, uint8_t attribute) {
  Search search;
  if (!search.First(pattern, attribute)) return;
  // One record per paragraph: step the segment, so that 255 records never wrap the offset.
  uint8_t written = 0;
  do {
    search.WriteRecord(
        pc::Far{destination.offset, static_cast<uint16_t>(destination.segment + written)});
    ++written;
  } while (written < kMaxDirEntries && search.NextMatching(attribute));
}

void ListDirectory(pc::Far pattern) {
  StartupData& startup = Data().startup;
  const uint8_t files = DirCount(pattern, kPlainFiles);
  startup.fileList = ResizeBlock(startup.fileList, files);
  // A null list means no block could be had: there is nowhere to write the records.
  if (!startup.fileList.IsNull()) DirList(pattern, startup.fileList, kPlainFiles);
  IdleHook();
  const pc::Far all = DataFar(startup.allEntries);
  const uint8_t directories = DirCount(all, kDirectories);
  startup.directoryList = ResizeBlock(startup.directoryList, directories);
  if (!startup.directoryList.IsNull()) DirList(all, startup.directoryList, kDirectories);
}

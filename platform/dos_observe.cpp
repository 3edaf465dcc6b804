// What DOS saw go wrong with the program's requests, reported to the machine's observations:
// a refused memory request, a file to read that is not there, far larger than its kind or one
// the program's reader of its kind finds unfit, a file to write that cannot be opened or
// written, a handler set for an IRQ nothing raises.
// Only looked at after a service ran; the program's results stay as they are.
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/pic.h"

namespace pc {

namespace {

constexpr uint8_t kFirstIrqVector = 8, kLastIrqVector = 15;
// The timer's vector is the system board's, hooked by programs for their timing whatever
// devices there are. A handler for IRQ 2 (the cascade, where an 8-bit card's IRQ 2 arrives)
// waits for a device like any other line's.
constexpr uint8_t kTimerLine = 0;
constexpr uint8_t kAccessBits = 0x07, kAccessWrite = 1;
// Asking for FFFFh paragraphs is how a program learns the largest free block: the refusal is
// the answer it wanted.
constexpr uint16_t kLargestBlockQuery = 0xFFFF;

}  // namespace

bool Dos::HasName(uint16_t handle) const {
  return handle >= kFirstFileHandle && handle < handle_names_.size() &&
         !handle_names_[handle].empty();
}

void Dos::ObserveVector(uint8_t vector) {
  if (vector < kFirstIrqVector || vector > kLastIrqVector) return;
  const auto line = static_cast<uint8_t>(vector - kFirstIrqVector);
  if (line != kTimerLine && !machine_.pic().claimed(line)) machine_.Observe(IrqWithoutDevice{line});
}

void Dos::ObserveMemoryService(const Regs& asked, const Regs& result) {
  if (!result.carry || result.ax != dos_error::kNotEnoughMemory) return;
  if (asked.bx == kLargestBlockQuery) return;
  machine_.Observe(MemoryRefused{asked.bx, result.bx});
}

std::optional<FileNotWritten::Why> Dos::WhyRefused(Far path, uint16_t error) const {
  using Why = FileNotWritten::Why;
  if (error == dos_error::kFileNotFound || error == dos_error::kPathNotFound) return Why::kMissing;
  if (error != dos_error::kAccessDenied) return std::nullopt;  // no handle left, a bad mode
  const Resolved resolved = ResolveParent(path);
  const std::optional<Fcb> name = ToFcb(resolved.last, false);
  const std::optional<DirEntry> entry =
      resolved.error || !name ? std::nullopt : names_.Find(resolved.dir, *name);
  if (entry && (entry->attributes & dos_attr::kDirectory)) return Why::kDirectory;
  if (entry && (entry->attributes & dos_attr::kReadOnly)) return Why::kReadOnly;
  return Why::kRefused;
}

void Dos::ObserveFileService(const Regs& asked, const Regs& result) {
  const Far path{asked.dx, asked.ds};
  switch (asked.ah()) {
    case 0x3C:
    case 0x3D: {
      const std::string name = ReadPath(path).value_or(std::string());
      const bool writes = asked.ah() == 0x3C || (asked.al() & kAccessBits) >= kAccessWrite;
      const bool reads = asked.ah() == 0x3D && (asked.al() & kAccessBits) != kAccessWrite;
      if (result.carry) {
        if (writes) {
          if (const auto why = WhyRefused(path, result.ax))
            machine_.Observe(FileNotWritten{name, *why, host_errno_});
        } else if (const auto why = WhyRefused(path, result.ax);
                   why == FileNotWritten::Why::kMissing || why == FileNotWritten::Why::kDirectory) {
          machine_.Observe(FileMissing{name, why == FileNotWritten::Why::kDirectory});
        }
        return;
      }
      handle_names_[result.ax] = name;
      const FileKind* kind = KindOf(name, machine_.config().file_kinds);
      const std::optional<uint32_t> size = handles_[result.ax]->file->Size();
      if (reads && kind && size && *size > kind->limit_bytes) {
        machine_.Observe(FileOversized{name, *size, kind->limit_bytes, kind->name});
      }
      if (reads && kind && !kind->magic.empty()) {
        std::vector<uint8_t> start(kind->magic.size());
        const int64_t got = handles_[result.ax]->file->ReadAt(
            start.data(), static_cast<uint32_t>(start.size()), kind->magic_offset);
        if (got != static_cast<int64_t>(start.size()) || start != kind->magic) {
          machine_.Observe(FileNotOfKind{name, kind->name});
        }
      }
      // The program's judgement of the whole file, as its reader will read it; a file past the
      // kind's limit is said to be that already.
      if (reads && kind && kind->check && size && *size <= kind->limit_bytes) {
        std::vector<uint8_t> bytes(*size);
        const int64_t got = handles_[result.ax]->file->ReadAt(bytes.data(), *size, 0);
        if (got == static_cast<int64_t>(bytes.size())) {
          if (const std::optional<FileVerdict> verdict = kind->check(bytes)) {
            machine_.Observe(FileNotOfKind{name, kind->name, verdict->reason, verdict->refused});
          }
        }
      }
      return;
    }
    case 0x3E:
      // The close of a handle that wrote puts the new content in place: it may fail there.
      if (result.carry && result.ax != dos_error::kInvalidHandle && HasName(asked.bx)) {
        machine_.Observe(FileNotWritten{handle_names_[asked.bx], FileNotWritten::Why::kWriteFailed,
                                        host_errno_});
      }
      return;
    case 0x3F: {
      // A read the file could not fill: it is shorter than what the program takes it to hold.
      if (result.carry || !HasName(asked.bx) || result.ax >= asked.cx) return;
      const Open* open = handles_[asked.bx].get();
      if (!open) return;
      // Once a file: the first read it could not fill says it, unless the program's judgement
      // of the file said so already (a FileNotOfKind with its reader's reason).
      const std::string& name = handle_names_[asked.bx];
      for (const Observation& seen : machine_.observations().all()) {
        if (const auto* s = std::get_if<FileShort>(&seen); s && s->name == name) return;
        if (const auto* u = std::get_if<FileNotOfKind>(&seen);
            u && u->name == name && !u->reason.empty())
          return;
      }
      const std::optional<uint32_t> size = open->file->Size();
      machine_.Observe(FileShort{handle_names_[asked.bx], size.value_or(open->position),
                                 uint64_t{open->position} - result.ax + asked.cx});
      return;
    }
    case 0x40: {
      // Writes to a handle the program never had fail as they should: its open said why.
      if (!HasName(asked.bx)) return;
      const std::string& name = handle_names_[asked.bx];
      if (result.carry && result.ax != dos_error::kInvalidHandle) {
        machine_.Observe(FileNotWritten{name, FileNotWritten::Why::kWriteFailed});
      } else if (!result.carry && result.ax < asked.cx) {
        machine_.Observe(FileNotWritten{name, FileNotWritten::Why::kDiskFull});
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace pc

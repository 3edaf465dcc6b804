#include "host/explanation_words.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace host {

namespace {

struct NotSavedWords {
  pc::FileNotWritten::Why why;
  const char* what;
};
constexpr NotSavedWords kNotSaved[] = {
    {pc::FileNotWritten::Why::kReadOnly, "is read-only"},
    {pc::FileNotWritten::Why::kDirectory, "is a directory"},
    {pc::FileNotWritten::Why::kMissing, "is missing"},
    {pc::FileNotWritten::Why::kRefused,
     "cannot be opened for writing (the folder's permissions forbid it)"},
    {pc::FileNotWritten::Why::kWriteFailed, "could not be written to"},
    {pc::FileNotWritten::Why::kDiskFull, "was written only in part: the disk is full"},
};

bool IsIrq(const SoundSettingUnserved& e) {
  return e.setting == SoundSettingUnserved::Setting::kIrq;
}

}  // namespace

std::string PortHex(uint16_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", port);
  return text;
}

std::string Amount(uint64_t bytes) {
  constexpr uint64_t kKb = 1024, kMb = 1024 * kKb;
  if (bytes < 10 * kKb) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < kMb) return std::to_string((bytes + kKb - 1) / kKb) + " KB";
  const uint64_t tenths = (bytes * 10 + kMb / 2) / kMb;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
         " MB";
}

std::string CardNotFoundSeen(const CardNotFound& e) {
  const std::string asked =
      "The program looked for a Sound Blaster at port " + PortHex(e.asked_port) + "h, ";
  if (!e.card) return asked + "but this machine has no card";
  return asked + "but the machine's card is at " + PortHex(e.card->base_port) + "h (IRQ " +
         std::to_string(e.card->irq) + ", DMA " + std::to_string(e.card->dma) + ")";
}

std::string SettingUsedSeen(const SoundSettingUnserved& e) {
  return IsIrq(e) ? "The program set up IRQ " + std::to_string(e.used) +
                        ", where nothing on this machine is connected"
                  : "The program set up DMA channel " + std::to_string(e.used) +
                        ", which no device on this machine uses";
}

std::string SettingUsedAlone(const SoundSettingUnserved& e) {
  return IsIrq(e) ? ", so its handler is never called." : ", so nothing is ever transferred.";
}

std::string CardsSetting(const SoundSettingUnserved& e) {
  if (!e.card) return {};
  return IsIrq(e) ? "IRQ " + std::to_string(e.card->irq) : "DMA " + std::to_string(e.card->dma);
}

std::string MemoryShortSeen(const MemoryShort& e) {
  return "The program asked DOS for " + Amount(e.asked_bytes) +
         " of memory, but the largest free block was " + Amount(e.largest_free_bytes) +
         " of the machine's " + std::to_string(e.memory_kb) + " KB";
}

std::string FileTooLargeSeen(const FileTooLarge& e) {
  return "The program read " + e.name + ", " + Amount(e.size_bytes) + ", far more than a " +
         e.kind + " holds (at most " + Amount(e.limit_bytes) +
         "): it is probably not the file meant";
}

HostRefusal RefusalOf(int host_errno) {
  switch (host_errno) {
    case 0:
      return HostRefusal::kNone;
    case EACCES:
    case EPERM:
      return HostRefusal::kPermissions;
    case EROFS:
      return HostRefusal::kReadOnlyFileSystem;
    case ENOSPC:
      return HostRefusal::kDiskFull;
    case EDQUOT:
      return HostRefusal::kQuota;
    default:
      return HostRefusal::kOther;
  }
}

std::string FileTooShortSeen(const FileTooShort& e) {
  return "The program read " + Amount(e.read_bytes) + " from the start of " + e.name +
         ", but it holds " + (e.size_bytes == 0 ? std::string("nothing") : Amount(e.size_bytes)) +
         ": it went on with what its memory held in place of the rest, so it may show, play or "
         "set up something else than meant";
}

std::string FileWrongKindSeen(const FileWrongKind& e) {
  const std::string read = "The program read " + e.name + " as a " + e.kind;
  if (e.reason.empty())
    return read + ", but it is none (it lacks what every " + e.kind + " starts with)";
  if (e.refused) return read + " and refused it: " + e.reason;
  return read + ", but it is cut short (" + e.reason +
         "): it went on with what its memory held in place of the rest";
}

std::string NotSavedWhy(pc::FileNotWritten::Why why, int host_errno) {
  // What DOS saw itself (a read-only attribute, a directory, no file) says it all; the host's
  // reason, where it gave one, for the rest.
  using Why = pc::FileNotWritten::Why;
  if (why == Why::kRefused || why == Why::kWriteFailed) {
    switch (RefusalOf(host_errno)) {
      case HostRefusal::kNone:
        break;
      case HostRefusal::kPermissions:
        return "cannot be written (the folder's permissions do not let this user write there)";
      case HostRefusal::kReadOnlyFileSystem:
        return "cannot be written (the folder is on a file system mounted read-only)";
      case HostRefusal::kDiskFull:
        return "could not be written: the disk is full";
      case HostRefusal::kQuota:
        return "could not be written: the disk quota is used up";
      case HostRefusal::kOther:
        return std::string("could not be written (") + std::strerror(host_errno) + ")";
    }
  }
  for (const NotSavedWords& words : kNotSaved) {
    if (words.why == why) return words.what;
  }
  return kNotSaved[std::size(kNotSaved) - 1].what;  // every reason has its row
}

}  // namespace host

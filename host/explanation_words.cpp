#include "host/explanation_words.h"

#include <cstdio>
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
  if (bytes < 10 * kKb) return std::to_string(bytes) + " bytes";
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

std::string NotSavedWhy(pc::FileNotWritten::Why why) {
  for (const NotSavedWords& words : kNotSaved) {
    if (words.why == why) return words.what;
  }
  return kNotSaved[std::size(kNotSaved) - 1].what;  // every reason has its row
}

}  // namespace host

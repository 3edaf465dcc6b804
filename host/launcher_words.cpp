#include "host/launcher_words.h"

#include <cstdio>
#include <iterator>

namespace host {

namespace {

// Why a file was not written, and what to do about it.
struct NotWrittenWords {
  pc::FileNotWritten::Why why;
  const char* what;
  const char* remedy;
};
constexpr NotWrittenWords kNotWritten[] = {
    {pc::FileNotWritten::Why::kReadOnly, "is read-only", "make it writable"},
    {pc::FileNotWritten::Why::kDirectory, "is a directory",
     "remove the directory (a file of that name is made again with --reset-data)"},
    {pc::FileNotWritten::Why::kMissing, "is missing",
     "put the file back (without --data, --reset-data does)"},
    {pc::FileNotWritten::Why::kRefused,
     "cannot be opened for writing (the folder's permissions forbid it)",
     "let this user write there"},
    {pc::FileNotWritten::Why::kWriteFailed, "could not be written to", "check the disk"},
    {pc::FileNotWritten::Why::kDiskFull, "was written only in part: the disk is full",
     "make room on the disk"},
};

const NotWrittenWords& WordsFor(pc::FileNotWritten::Why why) {
  for (const NotWrittenWords& words : kNotWritten) {
    if (words.why == why) return words;
  }
  return kNotWritten[std::size(kNotWritten) - 1];  // every reason has its row
}

std::string SbOption(const pc::SoundBlasterConfig& card) {
  return "--sb " + SbValue(card);
}

std::string CardSetting(SoundSettingUnserved::Setting setting, uint8_t value) {
  return (setting == SoundSettingUnserved::Setting::kIrq ? "IRQ " : "DMA ") + std::to_string(value);
}

struct ExplanationWords {
  std::string operator()(const CardNotFound& e) const {
    const std::string asked =
        "The program looked for a Sound Blaster at port " + PortHex(e.asked_port) + "h, ";
    if (!e.card) {
      return asked + "but this machine has no card (--sb none), so nothing answered: run with " +
             SbOption(e.remedy) +
             " (once is enough if you then turn the sound off in the set-up screen).";
    }
    std::string line = asked + "but the machine's card is at " + PortHex(e.card->base_port) +
                       "h (IRQ " + std::to_string(e.card->irq) + ", DMA " +
                       std::to_string(e.card->dma) + "), so nothing answered: run with " +
                       SbOption(e.remedy);
    if (e.setup) {
      line += " (once is enough if you then choose port " + PortHex(e.setup->value) +
              " in the set-up screen)";
    }
    return line + ".";
  }

  std::string operator()(const SoundSettingUnserved& e) const {
    const bool irq = e.setting == SoundSettingUnserved::Setting::kIrq;
    const std::string used = irq ? "The program set up IRQ " + std::to_string(e.used) +
                                       ", where nothing on this machine is connected"
                                 : "The program set up DMA channel " + std::to_string(e.used) +
                                       ", which no device on this machine uses";
    if (!e.card || !e.remedy) {
      return used +
             (irq ? ", so its handler is never called." : ", so nothing is ever transferred.");
    }
    const std::string card = CardSetting(e.setting, irq ? e.card->irq : e.card->dma);
    std::string line = used + "; the card uses " + card + ", so its sound stays silent: run with " +
                       SbOption(*e.remedy);
    if (e.setup) line += ", or choose " + card + " in the set-up screen";
    return line + ".";
  }

  std::string operator()(const MemoryShort& e) const {
    std::string line = "The program asked DOS for " + Amount(e.asked_bytes) +
                       " of memory, but the largest free block was " +
                       Amount(e.largest_free_bytes) + " of the machine's " +
                       std::to_string(e.memory_kb) + " KB";
    if (e.remedy_kb) {
      return line + ": --mem " + std::to_string(*e.remedy_kb) + " (the default) gives it more.";
    }
    return line + ", and " + std::to_string(e.most_kb) +
           " KB (the default of --mem) is the most there is: the program needs less.";
  }

  std::string operator()(const FileAbsent& e) const {
    return "The program asked for " + e.name + ", but the data folder " + e.folder.string() +
           (e.directory ? " has a directory of that name: put the file there instead"
                        : " lacks it: put the file there") +
           " (without --data, --reset-data puts the built files back).";
  }

  std::string operator()(const FileTooLarge& e) const {
    return "The program read " + e.name + ", " + Amount(e.size_bytes) + ", far more than a " +
           e.kind + " holds (at most " + Amount(e.limit_bytes) +
           "): it is probably not the file meant; put the right one in " + e.folder.string() + ".";
  }

  std::string operator()(const FileNotSaved& e) const {
    const NotWrittenWords& words = WordsFor(e.why);
    return "The program could not write back " + e.name + " in " + e.folder.string() + ": it " +
           words.what + ", so what it saved there (its settings) was not saved: " + words.remedy +
           ".";
  }
};

struct DiagnosticWords {
  std::string operator()(const CannotStart& d) const {
    return "the machine cannot start: " + d.reason;
  }
  std::string operator()(const OutputNotKept& d) const {
    return "cannot write " + d.output + ": " + d.reason;
  }
  std::string operator()(const ScreenshotNotReached& d) const {
    return "no screenshot " + d.output + ": the run ended at retrace " +
           std::to_string(d.last_frame) + ", before retrace " + std::to_string(d.frame);
  }
  std::string operator()(const MachineCrashed& d) const {
    return "the program crashed the machine: " + d.fault;
  }
  std::string operator()(const Explanation& e) const { return LauncherWords(e); }
};

}  // namespace

std::string PortHex(uint16_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", port);
  return text;
}

std::string SbValue(const pc::SoundBlasterConfig& card) {
  return PortHex(card.base_port) + "," + std::to_string(card.irq) + "," + std::to_string(card.dma);
}

std::string LauncherWords(const Explanation& explanation) {
  return std::visit(ExplanationWords{}, explanation);
}

std::string LauncherWords(const Diagnostic& diagnostic) {
  return std::visit(DiagnosticWords{}, diagnostic);
}

}  // namespace host

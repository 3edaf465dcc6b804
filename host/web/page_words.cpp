#include "host/web/page_words.h"

#include "host/launcher_words.h"

namespace web {

namespace {

using host::Amount;
using host::PortHex;

std::string Sb(const pc::SoundBlasterConfig& card) {
  return "sb=" + host::SbValue(card);
}

// The page's own data files are the ones it was built with: reloading it brings them back, and
// nothing of a visitor's can replace them.
constexpr const char* kReload = "reloading the page puts its built data files back";

std::string NotWritten(pc::FileNotWritten::Why why) {
  using Why = pc::FileNotWritten::Why;
  switch (why) {
    case Why::kReadOnly:
      return "is read-only";
    case Why::kDirectory:
      return "is a directory";
    case Why::kMissing:
      return "is missing";
    case Why::kRefused:
      return "cannot be opened for writing";
    case Why::kWriteFailed:
      return "could not be written to";
    case Why::kDiskFull:
      return "was written only in part: the page's memory is full";
  }
  return "could not be written to";
}

struct ExplanationWords {
  std::string operator()(const host::CardNotFound& e) const {
    // The set-up screen's choice would last only until the page is reloaded with another sb=,
    // so the page names the parameter alone.
    const std::string asked =
        "The program looked for a Sound Blaster at port " + PortHex(e.asked_port) + "h, ";
    const std::string machine = e.card ? "but the machine's card is at " +
                                             PortHex(e.card->base_port) + "h (" + Sb(*e.card) + ")"
                                       : std::string("but this machine has no card (sb=none)");
    return asked + machine + ", so nothing answered: open the page with " + Sb(e.remedy) + ".";
  }

  std::string operator()(const host::SoundSettingUnserved& e) const {
    const bool irq = e.setting == host::SoundSettingUnserved::Setting::kIrq;
    const std::string used = irq ? "The program set up IRQ " + std::to_string(e.used) +
                                       ", where nothing on this machine is connected"
                                 : "The program set up DMA channel " + std::to_string(e.used) +
                                       ", which no device on this machine uses";
    if (!e.card || !e.remedy) {
      return used +
             (irq ? ", so its handler is never called." : ", so nothing is ever transferred.");
    }
    const std::string card =
        (irq ? "IRQ " : "DMA ") + std::to_string(irq ? e.card->irq : e.card->dma);
    std::string line = used + "; the card uses " + card +
                       ", so its sound stays silent: open the page with " + Sb(*e.remedy);
    if (e.setup) line += ", or choose " + card + " in the set-up screen";
    return line + ".";
  }

  std::string operator()(const host::MemoryShort& e) const {
    std::string line = "The program asked DOS for " + Amount(e.asked_bytes) +
                       " of memory, but the largest free block was " +
                       Amount(e.largest_free_bytes) + " of the machine's " +
                       std::to_string(e.memory_kb) + " KB";
    if (e.remedy_kb) {
      return line + ": open the page with mem=" + std::to_string(*e.remedy_kb) +
             " (or without mem=) to give it more.";
    }
    return line + ", and " + std::to_string(e.most_kb) +
           " KB is the most there is: the program needs less.";
  }

  std::string operator()(const host::FileAbsent& e) const {
    return "The program asked for " + e.name + ", but the page's data files " +
           (e.directory ? "have a directory of that name" : "lack it") + ": " + kReload + ".";
  }

  std::string operator()(const host::FileTooLarge& e) const {
    return "The program read " + e.name + ", " + Amount(e.size_bytes) + ", far more than a " +
           e.kind + " holds (at most " + Amount(e.limit_bytes) +
           "): it is probably not the file meant; " + kReload + ".";
  }

  std::string operator()(const host::FileNotSaved& e) const {
    return "The program could not write back " + e.name + ": it " + NotWritten(e.why) +
           ", so its settings were not saved: " + kReload + ".";
  }
};

struct DiagnosticWords {
  std::string operator()(const host::CannotStart& d) const {
    return "the machine cannot start: " + d.reason;
  }
  std::string operator()(const host::OutputNotKept& d) const {
    return "cannot keep " + d.output + ": " + d.reason;
  }
  std::string operator()(const host::ScreenshotNotReached& d) const {
    return "no capture of retrace " + std::to_string(d.frame) + ": the run ended at retrace " +
           std::to_string(d.last_frame);
  }
  std::string operator()(const host::MachineCrashed& d) const {
    return "the program crashed the machine: " + d.fault;
  }
  std::string operator()(const host::Explanation& e) const { return PageWords(e); }
};

}  // namespace

std::string PageWords(const host::Explanation& explanation) {
  return std::visit(ExplanationWords{}, explanation);
}

std::string PageWords(const host::Diagnostic& diagnostic) {
  return std::visit(DiagnosticWords{}, diagnostic);
}

}  // namespace web

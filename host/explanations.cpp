#include "host/explanations.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <type_traits>

namespace host {

namespace {

// What the intro's set-up screen lets the user choose.
constexpr uint16_t kSetupFirstPort = 0x200, kSetupLastPort = 0x250;
constexpr bool SetupOffersPort(uint16_t port) {
  return port >= kSetupFirstPort && port <= kSetupLastPort && (port & 0x0F) == 0;
}
constexpr bool SetupOffersIrq(uint8_t line) {
  return line == 2 || line == 3 || line == 5 || line == 7;
}
constexpr bool SetupOffersDma(uint8_t channel) {
  return channel == 1 || channel == 3;
}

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

// A card the --sb option describes when nothing else is known: its default.
constexpr pc::SoundBlasterConfig kDefaultCard{};

std::string Hex(uint16_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", port);
  return text;
}

std::string SbOption(uint16_t port, uint8_t irq, uint8_t dma) {
  return "--sb " + Hex(port) + "," + std::to_string(irq) + "," + std::to_string(dma);
}

// Bytes as a person reads them: whole bytes below 10 KB, else whole KB below 1 MB, else MB
// with a tenth where it is not whole.
std::string Amount(uint64_t bytes) {
  constexpr uint64_t kKb = 1024, kMb = 1024 * kKb;
  if (bytes < 10 * kKb) return std::to_string(bytes) + " bytes";
  if (bytes < kMb) return std::to_string((bytes + kKb - 1) / kKb) + " KB";
  const uint64_t tenths = (bytes * 10 + kMb / 2) / kMb;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
         " MB";
}

// The settings the program used for its sound, as far as the observations tell: an IRQ line
// or a DMA channel that no device serves; the card's own where nothing says otherwise.
struct ProgramSound {
  std::optional<uint8_t> irq, dma;
};

ProgramSound SoundUsed(std::span<const pc::Observation> observations) {
  ProgramSound used;
  for (const pc::Observation& o : observations) {
    if (const auto* irq = std::get_if<pc::IrqWithoutDevice>(&o)) used.irq = irq->line;
    if (const auto* dma = std::get_if<pc::DmaWithoutDevice>(&o)) used.dma = dma->channel;
  }
  return used;
}

class Explainer {
 public:
  Explainer(std::span<const pc::Observation> observations, const pc::MachineConfig& config)
      : config_(config), used_(SoundUsed(observations)) {}

  std::string operator()(const pc::ResetWithoutCard& o) const {
    const std::string asked =
        "The program looked for a Sound Blaster at port " + Hex(o.base_port) + "h, ";
    if (!config_.sound_blaster) {
      return asked + "but this machine has no card (--sb none), so nothing answered: run with " +
             SbOption(o.base_port, kDefaultCard.irq, kDefaultCard.dma) +
             " (once is enough if you then turn the sound off in the set-up screen).";
    }
    const pc::SoundBlasterConfig& card = *config_.sound_blaster;
    std::string line = asked + "but the machine's card is at " + Hex(card.base_port) + "h (IRQ " +
                       std::to_string(card.irq) + ", DMA " + std::to_string(card.dma) +
                       "), so nothing answered: run with " +
                       SbOption(o.base_port, card.irq, card.dma);
    if (SetupOffersPort(card.base_port)) {
      line += " (once is enough if you then choose port " + Hex(card.base_port) +
              " in the set-up screen)";
    }
    return line + ".";
  }

  std::string operator()(const pc::IrqWithoutDevice& o) const {
    return SoundSetting("The program set up IRQ " + std::to_string(o.line) +
                            ", where nothing on this machine is connected",
                        ", so its handler is never called.", "IRQ", &pc::SoundBlasterConfig::irq,
                        SetupOffersIrq);
  }

  std::string operator()(const pc::DmaWithoutDevice& o) const {
    return SoundSetting("The program set up DMA channel " + std::to_string(o.channel) +
                            ", which no device on this machine uses",
                        ", so nothing is ever transferred.", "DMA", &pc::SoundBlasterConfig::dma,
                        SetupOffersDma);
  }

  std::string operator()(const pc::MemoryRefused& o) const {
    std::string line = "The program asked DOS for " + Amount(uint64_t{o.asked_paragraphs} * 16) +
                       " of memory, but the largest free block was " +
                       Amount(uint64_t{o.largest_free_paragraphs} * 16) + " of the machine's " +
                       std::to_string(config_.memory_kb) + " KB";
    if (config_.memory_kb < kMostMemoryKb) {
      return line + ": --mem " + std::to_string(kMostMemoryKb) + " (the default) gives it more.";
    }
    return line + ", and " + std::to_string(kMostMemoryKb) +
           " KB (the default of --mem) is the most there is: the program needs less.";
  }

  std::string operator()(const pc::FileMissing& o) const {
    return "The program asked for " + o.name + ", but the data folder " + Folder() +
           (o.directory ? " has a directory of that name: put the file there instead"
                        : " lacks it: put the file there") +
           " (without --data, --reset-data puts the built files back).";
  }

  std::string operator()(const pc::FileOversized& o) const {
    return "The program read " + o.name + ", " + Amount(o.size_bytes) + ", far more than a " +
           o.kind + " holds (at most " + Amount(o.limit_bytes) +
           "): it is probably not the file meant; put the right one in " + Folder() + ".";
  }

  std::string operator()(const pc::FileNotWritten& o) const {
    const NotWrittenWords& words = WordsFor(o.why);
    return "The program could not write back " + o.name + " in " + Folder() + ": it " + words.what +
           ", so what it saved there (its settings) was not saved: " + words.remedy + ".";
  }

 private:
  static constexpr uint32_t kMostMemoryKb = pc::kConventionalMemoryKb;

  std::string Folder() const {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(config_.data_dir, ec);
    return (ec ? config_.data_dir : absolute.lexically_normal()).string();
  }

  // A setting of the program's sound that is not the card's: used says what the program set
  // up; without a card, alone ends the line. With one, the line names the card's setting
  // (name and field), the --sb that matches, and the set-up screen's choice where it offers it.
  std::string SoundSetting(const std::string& used, const char* alone, const char* name,
                           uint8_t pc::SoundBlasterConfig::*field, bool (*offered)(uint8_t)) const {
    if (!config_.sound_blaster) return used + alone;
    const uint8_t card_value = (*config_.sound_blaster).*field;
    const std::string card = std::string(name) + " " + std::to_string(card_value);
    std::string line =
        used + "; the card uses " + card + ", so its sound stays silent: run with " + MatchingSb();
    if (offered(card_value)) line += ", or choose " + card + " in the set-up screen";
    return line + ".";
  }

  // The --sb that gives the machine a card where the program set up its sound: the card's
  // port, and the program's IRQ line and DMA channel where they were not the card's.
  std::string MatchingSb() const {
    const pc::SoundBlasterConfig card = config_.sound_blaster.value_or(kDefaultCard);
    return SbOption(card.base_port, used_.irq.value_or(card.irq), used_.dma.value_or(card.dma));
  }

  const pc::MachineConfig& config_;
  ProgramSound used_;
};

}  // namespace

std::vector<std::string> Explain(std::span<const pc::Observation> observations,
                                 const pc::MachineConfig& config) {
  const Explainer explain(observations, config);
  std::vector<std::string> lines;
  lines.reserve(observations.size());
  for (const pc::Observation& o : observations) lines.push_back(std::visit(explain, o));
  return lines;
}

}  // namespace host

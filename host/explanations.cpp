#include "host/explanations.h"

#include <system_error>
#include <type_traits>

namespace host {

namespace {

// A card the machine's options describe when nothing else is known: its default.
constexpr pc::SoundBlasterConfig kDefaultCard{};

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
  Explainer(std::span<const pc::Observation> observations, const pc::MachineConfig& config,
            const program::CardChoices& setup)
      : config_(config), setup_(setup), used_(SoundUsed(observations)), folder_(Folder()) {}

  Explanation operator()(const pc::ResetWithoutCard& o) const {
    CardNotFound e{o.base_port, config_.sound_blaster, {}, std::nullopt};
    if (!config_.sound_blaster) {
      e.remedy = {o.base_port, kDefaultCard.irq, kDefaultCard.dma};
      e.setup = SetupChoice{SetupChoice::What::kSoundOff, 0};
      return e;
    }
    const pc::SoundBlasterConfig& card = *config_.sound_blaster;
    e.remedy = {o.base_port, card.irq, card.dma};
    if (setup_.OffersPort(card.base_port)) {
      e.setup = SetupChoice{SetupChoice::What::kPort, card.base_port};
    }
    return e;
  }

  Explanation operator()(const pc::IrqWithoutDevice& o) const {
    return SoundSetting(SoundSettingUnserved::Setting::kIrq, o.line);
  }

  Explanation operator()(const pc::DmaWithoutDevice& o) const {
    return SoundSetting(SoundSettingUnserved::Setting::kDma, o.channel);
  }

  Explanation operator()(const pc::MemoryRefused& o) const {
    MemoryShort e{uint64_t{o.asked_paragraphs} * 16, uint64_t{o.largest_free_paragraphs} * 16,
                  config_.memory_kb, std::nullopt, kMostMemoryKb};
    if (config_.memory_kb < kMostMemoryKb) e.remedy_kb = kMostMemoryKb;
    return e;
  }

  Explanation operator()(const pc::FileMissing& o) const {
    return FileAbsent{o.name, o.directory, folder_};
  }

  Explanation operator()(const pc::FileShort& o) const {
    return FileTooShort{o.name, o.size_bytes, o.read_bytes, folder_};
  }

  Explanation operator()(const pc::FileNotOfKind& o) const {
    return FileWrongKind{o.name, o.kind, folder_, o.reason, o.refused};
  }

  Explanation operator()(const pc::FileOversized& o) const {
    return FileTooLarge{o.name, o.size_bytes, o.limit_bytes, o.kind, folder_};
  }

  Explanation operator()(const pc::FileNotWritten& o) const {
    return FileNotSaved{o.name, o.why, folder_, o.host_errno};
  }

 private:
  static constexpr uint32_t kMostMemoryKb = pc::kConventionalMemoryKb;

  std::filesystem::path Folder() const {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(config_.data_dir, ec);
    return ec ? config_.data_dir : absolute.lexically_normal();
  }

  // A setting of the program's sound that is not the card's. Without a card there is nothing
  // to match; with one, the remedy is the card that matches every setting the program used,
  // and the set-up screen's choice is the card's own setting where it offers it.
  SoundSettingUnserved SoundSetting(SoundSettingUnserved::Setting setting, uint8_t used) const {
    SoundSettingUnserved e{setting, used, config_.sound_blaster, std::nullopt, std::nullopt};
    if (!config_.sound_blaster) return e;
    const pc::SoundBlasterConfig& card = *config_.sound_blaster;
    e.remedy = pc::SoundBlasterConfig{card.base_port, used_.irq.value_or(card.irq),
                                      used_.dma.value_or(card.dma)};
    const bool irq = setting == SoundSettingUnserved::Setting::kIrq;
    const uint8_t card_value = irq ? card.irq : card.dma;
    if (irq ? setup_.OffersIrq(card_value) : setup_.OffersDma(card_value)) {
      e.setup = SetupChoice{irq ? SetupChoice::What::kIrq : SetupChoice::What::kDma, card_value};
    }
    return e;
  }

  const pc::MachineConfig& config_;
  const program::CardChoices& setup_;
  ProgramSound used_;
  std::filesystem::path folder_;
};

}  // namespace

std::vector<Explanation> Explain(std::span<const pc::Observation> observations,
                                 const pc::MachineConfig& config,
                                 const program::CardChoices& setup) {
  const Explainer explain(observations, config, setup);
  std::vector<Explanation> records;
  records.reserve(observations.size());
  for (const pc::Observation& o : observations) records.push_back(std::visit(explain, o));
  return records;
}

}  // namespace host

#include "host/option_values.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

namespace host {

uint64_t ParseNumber(std::string_view text, uint64_t min, uint64_t max, int base) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
      value > max) {
    const auto show = [base](uint64_t n) {
      // Hex digits in capitals, as the card's settings are written everywhere else.
      char digits[24];
      std::string text(digits, std::to_chars(digits, digits + sizeof digits, n, base).ptr);
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return text;
    };
    throw OptionValueError("'" + std::string(text) + "' is not " +
                           (base == 16 ? "a hex number" : "a number") + " from " + show(min) +
                           " to " + show(max));
  }
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t end = text.find(separator, at);
    // The parts are views into text and last only as long as its characters do.
    parts.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

std::optional<pc::SoundBlasterConfig> ParseSoundBlaster(std::string_view text) {
  if (text == "none") return std::nullopt;
  const std::vector<std::string_view> parts = Split(text, ',');
  if (parts.size() != 3) throw OptionValueError("expected PORT,IRQ,DMA (such as 220,5,1) or none");
  std::string_view port = parts[0];
  if (port.size() > 2 && port[0] == '0' && (port[1] == 'x' || port[1] == 'X'))
    port.remove_prefix(2);
  pc::SoundBlasterConfig card;
  card.base_port = static_cast<uint16_t>(ParseNumber(port, 0, kLastCardPort, 16));
  card.irq = static_cast<uint8_t>(ParseNumber(parts[1], kFirstCardIrq, kLastCardIrq));
  card.dma = static_cast<uint8_t>(ParseNumber(parts[2], 0, kLastCardDma));
  return card;
}

std::string FormatSoundBlaster(const std::optional<pc::SoundBlasterConfig>& card) {
  if (!card) return "none";
  char text[24];
  std::snprintf(text, sizeof text, "%X,%u,%u", card->base_port, unsigned{card->irq},
                unsigned{card->dma});
  return text;
}

uint32_t ParseMemoryKb(std::string_view text) {
  return static_cast<uint32_t>(ParseNumber(text, kMinMemoryKb, kMaxMemoryKb));
}

}  // namespace host

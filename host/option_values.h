// The values of the machine's options as text: numbers, the card, the memory. The launcher's
// command line and the page's URL parameters read them alike.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace host {

// A value that does not read; what() says why, without naming the option.
struct OptionValueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr uint32_t kMinMemoryKb = 64;
inline constexpr uint32_t kMaxMemoryKb = pc::kConventionalMemoryKb;

// What a card may be set to: it answers on 16 ports from its base; its IRQ is a line of the
// first PIC other than the timer's and the keyboard's, its DMA an 8-bit channel.
inline constexpr uint16_t kLastCardPort = 0xFFF0;
inline constexpr uint8_t kFirstCardIrq = 2, kLastCardIrq = 7;
inline constexpr uint8_t kLastCardDma = 3;

// A whole decimal (or, with base 16, hexadecimal) number in [min, max].
uint64_t ParseNumber(std::string_view text, uint64_t min, uint64_t max, int base = 10);

// text cut at every separator; "" gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator);

// "PORT,IRQ,DMA" with the port in hex (220 or 0x220), or "none" for a machine without a card.
std::optional<pc::SoundBlasterConfig> ParseSoundBlaster(std::string_view text);

// The card as ParseSoundBlaster reads it: "220,5,1", or "none".
std::string FormatSoundBlaster(const std::optional<pc::SoundBlasterConfig>& card);

// Conventional memory in KB, kMinMemoryKb to kMaxMemoryKb.
uint32_t ParseMemoryKb(std::string_view text);

}  // namespace host

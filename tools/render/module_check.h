// What the intro's player makes of a module file, read from the file itself before it is
// played: what makes the player refuse it or would leave it unplayable (errors), and what it
// plays otherwise than a tracker would (notes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// The player's own limits.
inline constexpr int kPlayerChannels = 8;
inline constexpr uint32_t kPatternMemoryBytes = 0xFFFF;  // 320 bytes per channel and pattern
inline constexpr uint32_t kSampleMemoryBytes = 0x40000;  // less 16 bytes per instrument record
inline constexpr int kPlayerOrders = 128;

struct ModuleCheck {
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};

ModuleCheck CheckModule(const std::vector<uint8_t>& module);

}  // namespace render

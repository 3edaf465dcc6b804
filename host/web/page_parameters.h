// The page's URL parameters for its machine, sb= and mem=, read as the launcher reads --sb and
// --mem; every session of the page (real-time or deterministic) is built from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace web {

struct PageMachine {
  std::optional<pc::SoundBlasterConfig> card = pc::SoundBlasterConfig{};
  uint32_t memory_kb = pc::MachineConfig{}.memory_kb;
};

// Reads sb ("PORT,IRQ,DMA" or "none") and mem (KB); "" leaves each at its default. A value that
// does not read is named in errors ("sb: ...", "mem: ...") and leaves its default.
PageMachine ReadPageMachine(std::string_view sb, std::string_view mem,
                            std::vector<std::string>& errors);

}  // namespace web

// The page's parameters: sb= and mem= for its machine, read as the launcher reads --sb and
// --mem (every session of the page, real-time or deterministic, is built from them), and a
// deterministic run's keys=, frames= and capture=, read as --keys, --max-frames and the
// --screenshot frames, within bounds that keep the run's result in the page's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/launch_options.h"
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

// The most retraces a deterministic run goes (about an hour of the machine's time: its card's
// bytes stay within tens of megabytes), and the most screens it keeps (a text screen's capture
// is 256,000 bytes).
inline constexpr uint64_t kMaxDeterministicFrames = 250'000;
inline constexpr size_t kMaxCaptures = 256;

// A deterministic run's parameters as the page got them; frames absent goes to the limit.
struct DeterministicParameters {
  std::string_view keys;
  std::optional<std::string_view> frames;
  std::string_view captures, sb, mem;
};

// The run's options. A value that does not read is named in errors ("keys: ...") and left out,
// the rest kept; a byte that is not printable ASCII (a NUL, a character that did not decode)
// makes its whole value not read. A run without bounds is refused (nothing returned, the reason
// in errors): frames that do not read or beyond kMaxDeterministicFrames, more than
// kMaxCaptures captures.
std::optional<host::LaunchOptions> ReadDeterministicRun(const DeterministicParameters& parameters,
                                                        std::vector<std::string>& errors);

}  // namespace web

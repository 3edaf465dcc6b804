// A deterministic run in the page: the launcher's headless run (RunRecorded: the same machine,
// the same recorder of keys, screenshots, frame limit, sound and console) on the virtual clock,
// with every output and report kept in memory, and yields to the browser between slices of
// host time, which move no virtual time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/launch_options.h"
#include "host/run_sinks.h"
#include "host/web/yielding_pacer.h"
#include "platform/vga.h"
#include "program/description.h"

namespace web {

struct DeterministicResult {
  int status = 0;                             // as the launcher's exit status
  std::vector<pc::Frame> captures;            // in the order of their retraces
  std::vector<uint8_t> sound;                 // every byte the card played
  uint32_t sound_rate_hz = 0;                 // the rate of its first bytes, as a WAV names it
  std::vector<uint8_t> console;               // every byte printed through DOS
  std::vector<host::Diagnostic> diagnostics;  // what the run reported, in order
};

// Runs program on a machine whose DOS current directory is data_dir, with options' keys,
// max_frames, screenshots (their frames; their files are not written), sound_blaster and
// memory_kb.
DeterministicResult RunDeterministic(const program::Description& program,
                                     const std::filesystem::path& data_dir,
                                     host::LaunchOptions options, YieldingPacer::Yield yield);

}  // namespace web

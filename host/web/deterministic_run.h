// A deterministic run in the page: the launcher's headless run (RunRecorded: the same machine,
// the same recorder of keys, screenshots, frame limit, sound and console) on the virtual clock,
// with the screenshots kept in memory instead of written as PNG files, and yields to the
// browser between slices of host time, which move no virtual time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/launch_options.h"
#include "host/web/yielding_pacer.h"
#include "platform/vga.h"
#include "program/description.h"

namespace web {

struct DeterministicResult {
  int status = 0;                   // as the launcher's exit status
  std::vector<pc::Frame> captures;  // in the order of their retraces
  std::vector<uint8_t> sound;       // every byte the card played (the WAV's data)
  std::vector<uint8_t> console;     // every byte printed through DOS
  std::vector<std::string> errors;  // what the launcher would print on stderr, one line each
};

// Runs program on a machine whose DOS current directory is data_dir, with options' keys,
// max_frames, screenshots (their frames; their files are not written), sound_blaster and
// memory_kb. The sound and the console go through work_dir, as the launcher's --wav and
// --console files.
DeterministicResult RunDeterministic(const program::Description& program,
                                     const std::filesystem::path& data_dir,
                                     const std::filesystem::path& work_dir,
                                     host::LaunchOptions options, YieldingPacer::Yield yield);

}  // namespace web

// One run of a program on a machine built as the launch options ask, with a Recorder as its
// host and its outputs and reports in sinks: the launcher's run, and the page's deterministic
// one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>

#include "host/exit_statuses.h"
#include "host/launch_options.h"
#include "host/recorder.h"
#include "host/run_sinks.h"
#include "platform/machine.h"
#include "program/description.h"

namespace host {

// Runs the machine on program's entry with the recorder as its host (headless, in a window, in
// a page); returns the exit status. err takes the front end's own lines.
using FrontEnd =
    std::function<int(pc::Machine& machine, const program::Description& program,
                      pc::MachineHost& host, const LaunchOptions& options, std::ostream& err)>;

// Made once the machine and its recorder are ready, and kept until the outputs are finished:
// what watches the whole run from outside (the launcher's stop signals). What it returns gives
// the status that replaces the run's, or 0.
using Watch = std::function<std::function<int()>(pc::Machine& machine)>;

// The machine a host builds for program: DOS's current directory data_dir, the card and the
// memory asked for, the program's kinds of data files.
pc::MachineConfig MachineFor(const program::Description& program,
                             const std::filesystem::path& data_dir,
                             const std::optional<pc::SoundBlasterConfig>& card, uint32_t memory_kb);

// Builds the machine on data_dir with options' card and memory, loads the program's data image
// and runs its entry through front_end (null: machine.Run, on the virtual clock). The
// screenshots, the sound and the console go to their sinks; what went wrong, and (unless
// options.quiet) the explanations of what the machine saw go wrong, are reported to the
// diagnostics' sink; err is the front end's. Returns the exit status: the program's, the front
// end's, the watch's, or kCannotRunStatus.
int RunRecorded(const std::filesystem::path& data_dir, const program::Description& program,
                const FrontEnd& front_end, const LaunchOptions& options, const RunSinks& sinks,
                std::ostream& err, const Watch& watch = {});

}  // namespace host

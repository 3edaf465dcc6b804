// Runs the machine as the launcher's options ask: headless on the virtual clock, or in the
// window in real time; in either, with a video of the whole run when --video asks for one.
#pragma once

#include <ostream>

#include "host/options.h"
#include "platform/machine.h"
#include "program/description.h"

namespace window {

// recorder is the launcher's host (scripted keys, screenshots, WAV, console); it sees every
// retrace, sound byte and console byte. Returns the exit status.
int RunFrontEnd(pc::Machine& machine, const program::Description& program,
                pc::MachineHost& recorder, const host::LaunchOptions& options, std::ostream& err);

}  // namespace window

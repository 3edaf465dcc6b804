// Runs the machine as the launcher's options ask: headless on the virtual clock, or in the
// window in real time; in either, with a video of the whole run when --video asks for one.
#pragma once

#include <functional>
#include <ostream>

#include "host/options.h"
#include "host/recorded_run.h"
#include "platform/machine.h"
#include "program/description.h"

namespace window {

// The launcher's front end for program. Its recorder is the launcher's host (scripted keys,
// screenshots, WAV, console); it sees every retrace, sound byte and console byte.
host::FrontEnd FrontEndFor(const program::Description& program);

}  // namespace window

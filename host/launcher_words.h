// The launcher's words for what a run reports, as it prints them on stderr after "veldrin: "
// and the window shows the explanations: remedies name the launcher's options (--sb, --mem,
// --data, --reset-data).
#pragma once

#include <string>

#include "host/explanations.h"
#include "host/run_sinks.h"

namespace host {

std::string LauncherWords(const Explanation& explanation);
std::string LauncherWords(const Diagnostic& diagnostic);

}  // namespace host

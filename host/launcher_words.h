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

// The --sb value that gives the machine card ("220,5,1"); the page's sb= reads it alike.
std::string SbValue(const pc::SoundBlasterConfig& card);
// A port as the card's settings write it: hexadecimal, upper case, without a suffix.
std::string PortHex(uint16_t port);

}  // namespace host

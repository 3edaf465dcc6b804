// What the machine saw go wrong, in words: one plain English line per observation, naming what
// the program asked for, what the machine has, and what to do about it. No front end in here:
// the launcher prints the lines, the window shows them, a web page may too.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/observations.h"

namespace host {

// The lines for observations, in their order, on the machine config describes. Observations
// about the same card (its IRQ line and its DMA channel) name the --sb that matches both.
std::vector<std::string> Explain(std::span<const pc::Observation> observations,
                                 const pc::MachineConfig& config);

}  // namespace host

// The page's words for what a run reports, shown in its message line: remedies name the page's
// URL parameters (sb=, mem=) and the program's set-up screen, never an option of the launcher
// that a visitor of the page cannot type.
#pragma once

#include <string>

#include "host/explanations.h"
#include "host/run_sinks.h"

namespace web {

std::string PageWords(const host::Explanation& explanation);
std::string PageWords(const host::Diagnostic& diagnostic);

}  // namespace web

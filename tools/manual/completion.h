// The launcher's bash completion, made from its option rows.
#pragma once

#include <ostream>
#include <span>

#include "host/options.h"

namespace manual {

// Writes a bash completion script to out: it completes --help and every row's flag, a folder
// after a flag whose value is a DIR, a file or folder after one whose value is a FILE, and
// nothing after the other flags with a value.
void WriteCompletion(std::ostream& out, std::span<const host::OptionRow> rows);

}  // namespace manual

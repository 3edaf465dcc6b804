// The launcher's man page, made from its option rows and the text --help shows after them.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "host/options.h"

namespace manual {

struct PageInfo {
  std::string_view version;  // the program's, in the page's footer
  std::string_view date;     // YYYY-MM-DD
};

// Writes the page (section 6) to out: NAME, SYNOPSIS, DESCRIPTION, an OPTIONS entry for --help
// and for each row (its flag, its value's name and HelpOf's text), then facts.footer: a line
// ending in ":" becomes a subsection, indented lines are kept as they are laid out, and other
// lines are filled into paragraphs (a line after an empty one or after the end of a sentence
// starts a new one).
void WriteManPage(std::ostream& out, std::span<const host::OptionRow> rows,
                  const host::HelpFacts& facts, const PageInfo& info);

}  // namespace manual

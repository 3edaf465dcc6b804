// Text for roff's man macros.
#pragma once

#include <string>
#include <string_view>

namespace manual {

// text as one roff input line's content: backslashes and hyphens escaped (an option's "--data"
// stays two minus signs that man's readers can search for and copy), and a leading "." or "'"
// kept from being read as a request.
std::string Roff(std::string_view text);

}  // namespace manual

// The DOS console's code page 437 shown as UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Appends byte as UTF-8. The bytes with a console meaning (7 bell, 8 backspace, 9 tab, 10 line
// feed, 13 carriage return) stay those control characters; every other byte is the glyph the
// PC's text screen shows for it (0 as a space).
void AppendCp437(std::string& out, uint8_t byte);

}  // namespace host

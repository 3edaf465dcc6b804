// Code page 437, the PC's character set: the glyph a VGA's character generator shows for each
// byte, and the console's bytes as UTF-8. A library of its own (platform_cp437), so that the
// font generator that builds the machine's fonts maps the same characters.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The code point of the glyph a VGA screen shows for byte: the control bytes as the symbols of
// the ROM font (0 is shown blank).
char32_t Cp437ToUnicode(uint8_t byte);

// Appends byte as UTF-8. The bytes with a console meaning (7 bell, 8 backspace, 9 tab, 10 line
// feed, 13 carriage return) stay those control characters; every other byte is its glyph.
void AppendCp437(std::string& out, uint8_t byte);

}  // namespace pc
